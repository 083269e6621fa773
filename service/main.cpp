#include "service/mdlMain.h"

int main(int argc, char** argv) { return zolt::mdlMain::Main(argc, argv); }
