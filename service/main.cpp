#include "common/SoundBackendExit.h"
#include "service/frmMain.h"
#include "service/mdlMain.h"
#include "web/frmHTTP.h"

int main(int argc, char** argv) {
    const int result = zolt::mdlMain::Main(
        argc, argv, [](zolt::service::frmMain& hub) { hub.setWebServer(zolt::web::webServerPart()); });
    zolt::letSoundRepliesLand();
    return result;
}
