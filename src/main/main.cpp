// Process entry of the Halvo back end.
int halvo_main(int argc, char** argv);

int main(int argc, char** argv) { return halvo_main(argc, argv); }
