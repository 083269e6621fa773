#include "common/SoundBackendExit.h"
#include "service/frmMain.h"
#include "service/mdlMain.h"
#include "web/frmHTTP.h"

#include <csignal>

int main(int argc, char** argv) {
    // A client that goes away while the web server sends it a file must not
    // end the service: sendfile, unlike send, cannot be told not to raise
    // SIGPIPE, and the failed send is handled where it happens.
    std::signal(SIGPIPE, SIG_IGN);
    const int result = zolt::mdlMain::Main(
        argc, argv, [](zolt::service::frmMain& hub) { hub.setWebServer(zolt::web::webServerPart()); });
    zolt::letSoundRepliesLand();
    return result;
}
