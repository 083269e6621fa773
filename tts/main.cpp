#include "tts/mMain.h"

int main(int argc, char** argv) {
    return zolt::tts::mMain::Main(argc, argv);
}
