// Nothing to run: linking a layer's whole library with only the layers it names is the check.
int main() { return 0; }
