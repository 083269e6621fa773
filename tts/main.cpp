/*
 * Runs the helper, then calls letSoundRepliesLand before returning the exit code.
 */
#include "common/SoundBackendExit.h"
#include "tts/mMain.h"

int main(int argc, char** argv) {
    const int result = zolt::tts::mMain::Main(argc, argv);
    zolt::letSoundRepliesLand();
    return result;
}
