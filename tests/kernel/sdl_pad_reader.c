/* A game's view of the virtual devices: opens every joystick SDL2 finds (as a game controller when
 * SDL has a mapping for it), prints what it is, then prints every state change until the time is
 * up. Line formats (ids are SDL instance ids):
 *   device ID name=NAME buttons=N axes=N hats=N gamecontroller=0|1 vendor=VVVV product=PPPP
 *   mapping ID SDL-MAPPING (game controllers)
 *   ready
 *   joy ID button N VALUE | joy ID axis N VALUE | joy ID hat N VALUE
 *   pad ID button NAME VALUE | pad ID axis NAME VALUE
 *   added ID | removed ID
 * Usage: sdl_pad_reader SECONDS
 * Without udev (the test machine has none) SDL_JOYSTICK_DISABLE_UDEV=1 makes SDL scan /dev/input.
 */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>

static void describe(int index) {
  SDL_Joystick *joystick = NULL;
  SDL_GameController *pad = NULL;
  int controller = SDL_IsGameController(index);
  if (controller) {
    pad = SDL_GameControllerOpen(index);
    if (pad) joystick = SDL_GameControllerGetJoystick(pad);
  } else {
    joystick = SDL_JoystickOpen(index);
  }
  if (!joystick) {
    printf("error opening %d: %s\n", index, SDL_GetError());
    return;
  }
  printf("device %d name=%s buttons=%d axes=%d hats=%d gamecontroller=%d vendor=%04x product=%04x\n",
         (int)SDL_JoystickInstanceID(joystick), SDL_JoystickName(joystick), SDL_JoystickNumButtons(joystick),
         SDL_JoystickNumAxes(joystick), SDL_JoystickNumHats(joystick), controller,
         SDL_JoystickGetVendor(joystick), SDL_JoystickGetProduct(joystick));
  if (pad) {
    char *mapping = SDL_GameControllerMapping(pad);
    printf("mapping %d %s\n", (int)SDL_JoystickInstanceID(joystick), mapping ? mapping : "(none)");
    SDL_free(mapping);
  }
}

int main(int argc, char **argv) {
  const double seconds = argc > 1 ? atof(argv[1]) : 10.0;
  setvbuf(stdout, NULL, _IOLBF, 0);
  if (SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    printf("error SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) describe(i);
  printf("ready\n");

  const Uint64 end = SDL_GetTicks64() + (Uint64)(seconds * 1000.0);
  SDL_Event e;
  while (SDL_GetTicks64() < end) {
    if (!SDL_WaitEventTimeout(&e, 50)) continue;
    switch (e.type) {
      case SDL_JOYBUTTONDOWN:
      case SDL_JOYBUTTONUP:
        printf("joy %d button %d %d\n", (int)e.jbutton.which, e.jbutton.button, e.jbutton.state);
        break;
      case SDL_JOYAXISMOTION:
        printf("joy %d axis %d %d\n", (int)e.jaxis.which, e.jaxis.axis, e.jaxis.value);
        break;
      case SDL_JOYHATMOTION:
        printf("joy %d hat %d %d\n", (int)e.jhat.which, e.jhat.hat, e.jhat.value);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        printf("pad %d button %s %d\n", (int)e.cbutton.which,
               SDL_GameControllerGetStringForButton((SDL_GameControllerButton)e.cbutton.button), e.cbutton.state);
        break;
      case SDL_CONTROLLERAXISMOTION:
        printf("pad %d axis %s %d\n", (int)e.caxis.which,
               SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)e.caxis.axis), e.caxis.value);
        break;
      case SDL_JOYDEVICEADDED:
        printf("added %d\n", e.jdevice.which);
        break;
      case SDL_JOYDEVICEREMOVED:
        printf("removed %d\n", e.jdevice.which);
        break;
      default:
        break;
    }
  }
  SDL_Quit();
  return 0;
}
