namespace kestrova {

// Windows always has its desktop to show the window on.
bool DisplayAvailable() { return true; }

}  // namespace kestrova
