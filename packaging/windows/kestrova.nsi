; Kestrova's installer for Windows: a per-user install that needs no administrator rights.
; scripts/build-windows makes it from the staged zip folder:
;   makensis -DVERSION=x.y.z -DFILES=installer-files.nsh -DICON=kestrova.ico -DOUTFILE=setup.exe kestrova.nsi
; FILES defines the macros InstallFiles and RemoveFiles, one line per staged file, so the
; uninstaller removes exactly what was installed and nothing the user put beside it.
; Silent: setup.exe /S [/AUTOSTART=1] [/D=folder]; Uninstall.exe /S.

!ifdef VERSION & FILES & ICON & OUTFILE
!else
  !error "VERSION, FILES, ICON and OUTFILE must be defined (see the top of this file)"
!endif

Unicode true
; kestrova.exe is a 64-bit program; a 64-bit installer also runs where no 32-bit layer is.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrova"
; The same value the window's "Start with Windows" writes.
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "Kestrova"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Kestrova"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Kestrova ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Kestrova"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Kestrova ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "Kestrova"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Kestrova"

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include "${FILES}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

; $R9: 1 when the Run value starts this copy's kestrova.exe (quoted or not, with arguments or
; not), as the window or this installer wrote it; 0 for none or another copy's (a zip's), which
; is left alone unless the start at sign-in is ticked here.
!macro RunValueIsOurs
  ReadRegStr $R0 HKCU "${RUN_KEY}" "Kestrova"
  StrLen $R1 '"$INSTDIR\kestrova.exe"'
  StrCpy $R2 $R0 $R1
  StrLen $R3 "$INSTDIR\kestrova.exe"
  StrCpy $R4 $R0 $R3
  StrCpy $R9 0
  ${If} $R2 == '"$INSTDIR\kestrova.exe"'
  ${OrIf} $R4 == "$INSTDIR\kestrova.exe"
    StrCpy $R9 1
  ${EndIf}
!macroend

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\kestrova.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Kestrova now"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "Kestrova will be removed from the folder below, with its Start-menu entry and its start at sign-in. Your settings and preferences in %APPDATA%\Kestrova are kept; delete that folder yourself if you no longer want them."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Section "Kestrova" SectionProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  SetOutPath "$INSTDIR"  ; the shortcut's working folder
  CreateShortCut "$SMPROGRAMS\Kestrova.lnk" "$INSTDIR\kestrova.exe" "" "$INSTDIR\kestrova.exe" 0 \
    SW_SHOWNORMAL "" "Use your console's controllers on this PC"

  ; "Apps & features"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Kestrova"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Kestrova"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kestrova.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Start Kestrova when I sign in" SectionAutostart
  WriteRegStr HKCU "${RUN_KEY}" "Kestrova" '"$INSTDIR\kestrova.exe"'
SectionEnd

Section "-unticked start at sign-in"
  ; Unticked means no start at sign-in for this copy, also when an earlier install or the window
  ; set one.
  ${IfNot} ${SectionIsSelected} ${SectionAutostart}
    !insertmacro RunValueIsOurs
    ${If} $R9 == 1
      DeleteRegValue HKCU "${RUN_KEY}" "Kestrova"
    ${EndIf}
  ${EndIf}
SectionEnd

Function .onInit
  ; An update keeps the choice made before (here or in the window); /AUTOSTART=1 or =0 decides.
  !insertmacro RunValueIsOurs
  ${If} $R9 == 1
    !insertmacro SelectSection ${SectionAutostart}
  ${EndIf}
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/AUTOSTART=" $2
  ${IfNot} ${Errors}
    ${If} $2 == "1"
      !insertmacro SelectSection ${SectionAutostart}
    ${ElseIf} $2 == "0"
      !insertmacro UnselectSection ${SectionAutostart}
    ${Else}
      MessageBox MB_ICONSTOP "/AUTOSTART takes 1 (start at sign-in) or 0 (not), not $\"$2$\"." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !insertmacro RemoveFiles
  Delete "$INSTDIR\Uninstall.exe"
  ; Only when empty: whatever the user put there stays.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Kestrova.lnk"
  !insertmacro RunValueIsOurs
  ${If} $R9 == 1
    DeleteRegValue HKCU "${RUN_KEY}" "Kestrova"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
