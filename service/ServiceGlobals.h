#pragma once

#include <QString>
#include <QStringList>

namespace zolt::service {

// State the hub and the line engine share for the life of the service.
// Owned by the program's top object; reached through globals().
struct ServiceGlobals {
    QString gsAppTitle;
    QString gsAppFolder;
    // Texts 1 to 20 of the selected translation; entry 0 stays empty.
    QStringList gsServiceTexts = QStringList(21);
    int gnLineState = 1; // 0 open, 1 closed
    bool gbAutoMode = false;
    QString gsTimeOn;
    QString gsTimeOff;
    int gnSoundDevice = 0;
    bool gbTapiCallerID = true;
    int gnCommPort = 0;
};

ServiceGlobals& globals();
void setGlobals(ServiceGlobals* globals);

} // namespace zolt::service
