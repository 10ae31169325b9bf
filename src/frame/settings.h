// The program's settings: what the INI file, the program folder and CONFIG set, grouped as the
// program reads them. Folders end with "/". The INI sections are read and written through the
// table in environment.cpp.
#pragma once

#include <QString>

namespace frame {

struct Settings
{
    // Facts of the installation; Init makes the file names absolute.
    struct Program
    {
        QString cmainwindcaption = QStringLiteral("Morvadel");
        QString cmainmenu = QStringLiteral("HLAVNI");
        QString cdatabase = QStringLiteral("MORVADEL");
        QString task_file = QStringLiteral("ULOHY");
        QString ccdx_table = QStringLiteral("MA_CDX");
        QString cinifile = QStringLiteral("MORVADEL.INI");
        QString capplicationpath;
        QString ctemppath;
        QString chelpfile; // nothing assigns it: help stays off
    };
    // INI section Paths.
    struct Paths
    {
        QString cdatapath = QStringLiteral("DATA/");
        QString creportpath = QStringLiteral("MATRICE/");
        QString cuserreportpath = QStringLiteral("VLASTNIMATRICE/");
        QString czalohapath = QStringLiteral("ZALOHY/"); // left relative; only stored and edited
    };
    // INI section Environment: the switches are "ON" or "OFF".
    struct Environment
    {
        QString cstatusbar = QStringLiteral("ON");
        QString cclock = QStringLiteral("ON");
        QString cconfirm = QStringLiteral("OFF");
        QString cbell = QStringLiteral("ON");
        QString cbellwav;
        QString ctiskdialog = QStringLiteral("OFF"); // the printer dialog before printing
    };
    // INI section Zálohování: only stored and edited.
    struct Backup
    {
        QString czalprog;
        QString czalparam;
    };
    // Kaverin's container and folder; the folder is replaced from CONFIG.datakvr at every pass of
    // the main loop.
    struct Kaverin
    {
        QString cdatabasekvr = QStringLiteral("KVR");
        QString cdatapathkvr; // Init: the folder KVR beside the data folder
    };

    Program program;
    Paths paths;
    Environment environment;
    Backup zalohovani;
    QString odesilatel; // INI Odesilatel/Adresa: the sender's address, lines separated by CR
    Kaverin kaverin;
};

} // namespace frame
