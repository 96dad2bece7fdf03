#include "tavio/app/run_main.h"

int main(int argc, char** argv) { return tavio::run_main(argc, argv); }
