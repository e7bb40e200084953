// varrow-expand: placeholder until the expander lands.
int main() { return 2; }
