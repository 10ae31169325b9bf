/*
 * Sets up the shared application object and runs the program in passes: apply the environment,
 * check the data folder, load the settings, wait for events, close the windows. A form that
 * refuses to close starts another pass instead of ending the program. INI values travel as text,
 * and the type of the default decides how a text is read back. The constructor publishes oApp
 * before it builds the other parts, and the destructor clears it last, because those parts reach
 * the settings through it.
 */
#include "application.h"
#include "proced1.h"
#include "xbase/utf8.h"

#include "datafolder.h"
#include "environment.h"
#include "errormessager.h"
#include "inifile.h"
#include "mainmenu.h"
#include "mainwindow.h"

#include "xbase/dbf/decimal.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>
#include <QWindow>

namespace frame {

namespace {

using ::xb::u;

// The number at the start of the text, 0 when there is none.
xb::Decimal numberAtStart(const QString& text)
{
    // Reading stops at the first character that does not fit: "-12.5 kg" gives -12.5, "3,7" gives
    // 3, and "abc" or a lone "-" gives 0.
    const QString t = text.trimmed();
    qsizetype i = 0;
    QString n;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        n += t[i++];
    bool digits = false;
    // isDigit also accepts the digits of other scripts; the limit of 128 keeps to 0 to 9.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
        n += t[i++];
        digits = true;
    }
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        n += t[i++];
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
            n += t[i++];
            digits = true;
        }
    }
    if (!digits)
        return xb::Decimal();
    return xb::Decimal::parse(n).value_or(xb::Decimal()).normalized();
}

QDate dateOf(const QString& text)
{
    // The whole text must be day, month and four-digit year: "5.3.2024" is 5 March 2024.
    // "31.2.2024" fits the pattern but gives an invalid QDate, so callers have to test isValid.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return QDate();
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

xb::DateTime dateTimeOf(const QString& text)
{
    // Seconds may be left out: "5.3.2024 7:45" reads as 7:45:00. An hour such as 25 fits the
    // pattern but fails the validity test below and gives an empty value.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2}\\.\\d{1,2}\\.\\d{4})\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    const QDate d = dateOf(m.captured(1));
    const QTime t(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).isEmpty() ? 0 : m.captured(4).toInt());
    if (!d.isValid() || !t.isValid())
        return {};
    return xb::DateTime::fromQDateTime(QDateTime(d, t));
}

// The INI text of a value; a null string for a type that is not written.
QString iniTextOf(const xb::Value& v)
{
    using T = xb::Value::Type;
    // Null and empty differ here: SaveToIni gives up on a null string but passes an empty one on
    // to the file. That is why blank dates and texts below return a literal "" and not QString().
    if (v.isNull())
        return QString();
    switch (v.type()) {
    case T::Numeric:
    case T::Integer:
    case T::Double: return Num_Na_Char(v.toDecimal());
    // Currency is a whole number of ten-thousandths, so 125000 is written as 12.5; valueOf turns
    // it back with the same scale of 4.
    case T::Currency: return Num_Na_Char(xb::Decimal::fromMantissa(v.toCurrency(), 4));
    case T::Date: return v.toDate().isValid() ? v.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("");
    case T::DateTime:
        return v.toDateTime().isEmpty() ? QStringLiteral("")
                                        : v.toDateTime().toQDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case T::Logical: return v.toBool() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    // Trimming a null text gives null again, which would pass for a type that cannot be written;
    // it is turned into an empty string.
    case T::Character: return v.toString().trimmed().isNull() ? QStringLiteral("") : v.toString().trimmed();
    case T::Null:
    case T::Binary: break;
    }
    return QString();
}

xb::Value valueOf(const QString& text, const xb::Value& def)
{
    using T = xb::Value::Type;
    // The default supplies the type, not a fallback for bad text: "abc" read with an Integer
    // default of 5 gives 0. The default itself comes back just for types that have no text form.
    switch (def.type()) {
    case T::Numeric: return xb::Value(numberAtStart(text));
    case T::Integer: return xb::Value::integer(qint32(numberAtStart(text).toInt64()));
    case T::Double: return xb::Value::dbl(numberAtStart(text).toDouble());
    case T::Currency: return xb::Value::currency(qint64(numberAtStart(text).withScale(4).mantissa()));
    case T::Date: return xb::Value::date(dateOf(text));
    case T::DateTime: return xb::Value::dateTime(dateTimeOf(text));
    // Any text that does not start with the capital ".T." counts as false, "1" and ".t." included.
    case T::Logical: return xb::Value::logical(text.startsWith(QLatin1String(".T.")));
    case T::Character: return xb::Value(text);
    case T::Null:
    case T::Binary: break;
    }
    return def;
}

} // namespace

bool isValidMachineName(const QString& name)
{
    // The empty name fails here, yet iniFileName accepts it and gives plain MORVADEL.INI, while
    // "PC1" gives MORVADELPC1.INI.
    if (name.isEmpty())
        return false;
    for (QChar c : name)
        if (!(c.isLetter() || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('_')))
            return false;
    return true;
}

QString withTrailingSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

QString iniFileName(const QString& programFolder, const QString& machine)
{
    return existingPath(programFolder, QStringLiteral("MORVADEL") + machine + QStringLiteral(".INI"));
}

bool installCzechTranslations()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Installing does not hand over ownership, so the translator is made a child of the
    // application object and lives as long as it does.
    auto* t = new QTranslator(app);
    if (!t->load(QStringLiteral("qtbase_cs"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    return QCoreApplication::installTranslator(t);
}

Application::Application(MainWindow* mainWindow, const QString& programFolder, const QString& machine)
    : m_mainWindow(mainWindow)
{
    // The machine name and the program folder must be set before Init, which builds the INI file
    // name and the paths from them.
    gcmachine = machine;
    settings.program.capplicationpath = withTrailingSlash(QDir::cleanPath(QDir(programFolder).absolutePath()));
    // Set before the messenger, the environment and the menu are made, so code that runs during
    // their construction finds oApp.
    oApp = this;
    m_errMess = std::make_unique<ErrorMessager>();
    Init();
}

Application::~Application()
{
    // Do leaves lisclean set when it ends normally, so this runs when it did not get that far. A
    // form's refusal is not heeded here; destruction goes on.
    if (!lisclean)
        Cleanup();
    if (m_opener)
        m_opener->closeAll();
    // The messenger's toolbar records its place through oApp.
    m_errMess.reset();
    if (oApp == this)
        oApp = nullptr;
}

void Application::Init()
{
    m_environment = std::make_unique<Environment>(*this);
    // The folder settings start as names relative to the program folder and become full paths
    // here. Init must run just once, since a second run would put the program folder in front
    // again.
    settings.paths.cdatapath = settings.program.capplicationpath + settings.paths.cdatapath.trimmed();
    settings.paths.creportpath = settings.program.capplicationpath + settings.paths.creportpath.trimmed();
    settings.paths.cuserreportpath = settings.program.capplicationpath + settings.paths.cuserreportpath.trimmed();
    // Until CONFIG names Kaverin's folder: one beside the data folder, a path every system can hold.
    settings.kaverin.cdatapathkvr =
        withTrailingSlash(QDir::cleanPath(settings.paths.cdatapath + QStringLiteral("../KVR")));
    // Temporary files live in a private folder of this process, so two users never collide.
    setTempBase(QDir::tempPath());
    settings.program.ctemppath = withTrailingSlash(privateTempFolder());
    settings.program.cinifile = iniFileName(settings.program.capplicationpath, gcmachine);
    if (m_mainWindow) {
        // The old caption is saved before it is replaced, for Cleanup2 to restore. Without a main
        // window there is no caption, message parent or menu.
        coldwindcaption = m_mainWindow->windowTitle();
        m_mainWindow->setWindowTitle(settings.program.cmainwindcaption);
        Messages::setParentWindow(m_mainWindow);
        m_menu = std::make_unique<MainMenu>(*this, *m_mainWindow);
    }
}

void Application::Do()
{
    m_inDo = true;
    // The configuration is read once, while Set and the data folder steps below are repeated on
    // every pass.
    m_environment->ReadAllConfig();
    if (m_mainWindow)
        m_mainWindow->show();
    for (;;) {
        // A request left from the previous pass must not end the coming wait. One made from here
        // on, for example while the settings load, is kept for waitForEvents.
        m_endRequested = false;
        m_environment->Set();
        // The data set of the previous pass is closed before the folder is checked and loaded
        // again.
        if (m_opener)
            m_opener->closeAll();
        // When the check fails there is no wait; control goes straight to Cleanup, and the program
        // ends if the windows agree to close.
        if (OvereniDatovehoZdroje()) {
            if (NactiNastaveni())
                waitForEvents();
            else
                showConfigError();
        }
        // False means that a form refused to close. The loop then starts over, so the data are
        // opened again and the user can go on working.
        if (Cleanup()) {
            Cleanup2();
            break;
        }
    }
    m_inDo = false;
}

void Application::showConfigError()
{
    Messages::beep();
    Messages::box(u("Nepodařilo se načíst systémové nastavení, program bude ukončen!"), Buttons::Ok, Icon::Stop,
                  u("Výstraha"));
}

void Application::waitForEvents()
{
    // endWait was called before there was a loop to quit. The request is used up here, for
    // otherwise the program would wait although its end had been asked for.
    if (m_endRequested) {
        m_endRequested = false;
        return;
    }
    QEventLoop loop;
    // m_wait points to a local object, so it must be cleared before this method returns; endWait
    // would otherwise call quit on a loop that is gone.
    m_wait = &loop;
    m_waiting = true;
    if (qEnvironmentVariable("MORVADEL_QUIT_WHEN_IDLE") == QLatin1String("1"))
        quitWhenShown();
    loop.exec();
    m_waiting = false;
    m_wait = nullptr;
}

void Application::quitWhenShown()
{
    // For measuring start-up from outside: the wait ends once the main window is on the screen
    // (exposed by the window system), or at the first idle moment when there is none to wait for.
    QWindow* handle = m_mainWindow && m_mainWindow->isVisible() ? m_mainWindow->windowHandle() : nullptr;
    if (!handle || handle->isExposed()) {
        // Posted, not called directly: exec has not started yet, and a quit given before it would
        // be lost.
        QTimer::singleShot(0, this, &Application::endWait);
        return;
    }
    auto* watch = new QTimer(this);
    watch->setInterval(1);
    QElapsedTimer since;
    since.start();
    connect(watch, &QTimer::timeout, this, [this, watch, handle = QPointer<QWindow>(handle), since] {
        // The wait also ends when the window has been destroyed, or after 10 seconds, so a window
        // that is not exposed cannot keep the program running. The timer is deleted later because
        // this code runs inside its own signal.
        if (!handle || handle->isExposed() || since.hasExpired(10000)) {
            watch->deleteLater();
            endWait();
        }
    });
    watch->start();
}

// Quits the running wait, or leaves a note for waitForEvents when no loop exists yet.
void Application::endWait()
{
    if (m_wait)
        m_wait->quit();
    else
        m_endRequested = true;
}

bool Application::Cleanup()
{
    if (!m_mainWindow)
        return true;
    // Closing one window can destroy others in the list, so each is held by a QPointer and tested
    // again before use.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : m_mainWindow->openWindows())
        windows.append(w);
    int handled = 0;
    for (const QPointer<QWidget>& w : windows) {
        // The count includes windows that are already gone. Those past the hundredth are left
        // alone, and the method can still return true.
        if (handled++ >= 100)
            break;
        if (!w)
            continue;
        // Forms are asked and may refuse; other windows are deleted below without being asked.
        if (MainWindow::isForm(w)) {
            // An MDI form is closed through its subwindow so the subwindow goes with it.
            QWidget* target = w;
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
                target = sub;
            // A refusal stops the round at once: windows handled earlier stay closed, later ones
            // are not touched.
            if (!target->close())
                return false;
            if (w)
                w->hide();
        }
        // close() may already have destroyed the form, so the pointer is looked at afresh.
        // Deleting the subwindow takes the form inside it along.
        QPointer<QWidget> victim = w;
        if (auto* sub = victim ? qobject_cast<QMdiSubWindow*>(victim->parentWidget()) : nullptr)
            sub->deleteLater();
        else if (victim)
            victim->deleteLater();
    }
    // Released now, not at some later turn of the loop: the next pass must not see them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

void Application::Cleanup2()
{
    if (m_mainWindow)
        m_mainWindow->setWindowTitle(coldwindcaption);
    // Ends a wait that is still running. With none running, endWait records a request instead,
    // which the next line removes.
    endWait();
    m_endRequested = false;
    // Keeps the destructor from running Cleanup a second time.
    lisclean = true;
}

bool Application::SaveToIni(const xb::Value& value, const QString& item, const QString& section, bool)
{
    if (item.trimmed().isEmpty() || section.trimmed().isEmpty()) {
        Messages::beep();
        return false;
    }
    const QString text = iniTextOf(value);
    // A null text means a null value or a type without a text form; nothing is written.
    if (text.isNull())
        return false;
    return IniFile::write(text, section, item, settings.program.cinifile) == IniFile::Ok;
}

xb::Value Application::ReadFromIni(const xb::Value& def, const QString& item, const QString& section, bool)
{
    if (item.trimmed().isEmpty() || section.trimmed().isEmpty()) {
        Messages::beep();
        return def;
    }
    QString text;
    // Any result other than Ok gives back the default unchanged.
    if (IniFile::read(text, section, item, settings.program.cinifile) != IniFile::Ok)
        return def;
    return valueOf(text.trimmed(), def);
}

QString Application::ReadFromIni(const QString& def, const QString& item, const QString& section, bool global)
{
    return ReadFromIni(xb::Value(def), item, section, global).toString();
}

// A string literal would otherwise pick the bool overload, because C++ prefers the built-in
// conversion of a pointer to bool over the one to QString.
QString Application::ReadFromIni(const char* def, const QString& item, const QString& section, bool global)
{
    return ReadFromIni(QString::fromUtf8(def), item, section, global);
}

bool Application::ReadFromIni(bool def, const QString& item, const QString& section, bool global)
{
    return ReadFromIni(xb::Value::logical(def), item, section, global).toBool();
}

int Application::ReadFromIni(int def, const QString& item, const QString& section, bool global)
{
    return ReadFromIni(xb::Value::integer(def), item, section, global).toInt();
}

bool Application::SaveToIni(const QString& value, const QString& item, const QString& section, bool global)
{
    return SaveToIni(xb::Value(value), item, section, global);
}

// Needed for the same reason as the reading overload: without it a literal such as "abc" would be
// saved as .T. instead of its text.
bool Application::SaveToIni(const char* value, const QString& item, const QString& section, bool global)
{
    return SaveToIni(QString::fromUtf8(value), item, section, global);
}

bool Application::SaveToIni(bool value, const QString& item, const QString& section, bool global)
{
    return SaveToIni(xb::Value::logical(value), item, section, global);
}

bool Application::SaveToIni(int value, const QString& item, const QString& section, bool global)
{
    return SaveToIni(xb::Value::integer(value), item, section, global);
}

// Answers an error by its number and the method it came from. The tests run from the special cases
// to the general box, so their order matters. iserror stays set except in the branch that clears
// it, and callers can read it after an Ignore.
Answer Application::Error(int number, const QString& method, int line, const QString& message)
{
    iserror = true;
    lasterror = number;
    // The names below are in lower case, so the caller may write the method in any case.
    const QString m = method.toLower();
    const bool check = m == QLatin1String("overenidatovehozdroje");
    // These errors are passed over without a message; the caller learns of them from iserror and
    // lasterror.
    if ((number == xb::err::InvalidPath && check) || m == QLatin1String("vytvoritprazdnedata") ||
        (number == 232 && m == QLatin1String("dointernalform")) || (number == xb::err::FileNotFound && check))
        return Answer::Ignore;
    if (number == xb::err::FileAccessDenied && check) {
        Messages::beep();
        Messages::box(u("K databázi byl odepřen přístup, program bude ukončen!"), Buttons::Ok, Icon::Warning,
                      u("Výstraha"));
        iserror = false;
        return Answer::Ignore;
    }
    // The flag works once: it silences this one error and is cleared, so the next 2005 from doform
    // reaches the general box unless openerror is set again.
    if (number == 2005 && openerror && m == QLatin1String("doform")) {
        openerror = false;
        return Answer::Ignore;
    }
    if (number == xb::err::FileAccessDenied && m == QLatin1String("obnovit_cdx")) {
        Messages::beep();
        Messages::box(u("Indexy nelze obnovit, s databází pracuje jiný uživatel v síti!"), Buttons::Ok, Icon::Warning,
                      u("Výstraha"));
        return Answer::Ignore;
    }
    if (number == xb::err::CannotOpenDatabase) {
        Messages::beep();
        Messages::box(u("K datábazi byl odepřen přístup "), Buttons::Ok, Icon::Warning, u("Výstraha"));
        return Answer::Ignore;
    }
    Messages::beep();
    // The number is padded to four characters, so 12 appears with two spaces before it.
    const QString text = u("Chyba: ") + QStringLiteral("%1").arg(number, 4) + QLatin1Char(' ') + message +
                         QLatin1Char('\n') + u("Metoda: ") + method + QLatin1Char('\n') + u("Řádek: ") +
                         QString::number(line);
    const Answer a = Messages::box(text, Buttons::AbortRetryIgnore, Icon::Stop, u("Objevila se chyba"));
    // Cleanup's result is not looked at, so Abort is returned even when a form refused to close.
    if (a == Answer::Abort)
        Cleanup();
    return a;
}

QString Application::errorLogFile() const
{
    const QString name = QStringLiteral("ErrorLog.Txt");
    const QString inProgram = existingPath(settings.program.capplicationpath, name);
    const QFileInfo file(inProgram);
    // An existing log is tested itself, because it may be read-only in a writable folder. When
    // there is none yet, the folder decides.
    if (file.exists() ? file.isWritable() : QFileInfo(settings.program.capplicationpath).isWritable())
        return inProgram;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The user's folder may not exist on the first error, so it is created before the path is
    // handed out.
    QDir().mkpath(folder);
    return existingPath(withTrailingSlash(folder), name);
}

} // namespace frame
