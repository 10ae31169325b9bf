// Shared bits of the form tests: an offscreen application with the real main window and oApp over
// a program folder in a temporary directory, a small data set made with our own engine, and a
// line edit bound to a field.
#pragma once

#include "formbase/baseform.h"
#include "formbase/beditform.h"
#include "frame/application.h"
#include "frame/mainwindow.h"
#include "xbase/dbc/database.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/dbf/field.h"
#include "xbase/session/table.h"
#include "xbase/utf8.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

namespace formtest {

inline void ensureApp()
{
    if (qApp)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "formtest";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

using ::xb::u;

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline xb::FieldDef field(const char* name, char type, int width, int decimals = 0)
{
    xb::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.width = width;
    f.decimals = decimals;
    return f;
}

// The container's rules of KNIHY (expressions; "" = none).
struct Rules
{
    QString record;
    QString insertTrigger;
    QString updateTrigger;
    QString deleteTrigger;
};

// folder/MORVADEL.DBC with the member table KNIHY (ID C(4) with a candidate tag, NAZEV C(20),
// POCET N(5)) holding the rows (A001, První, 1), (A002, Druhá, 2), (A003, Třetí, 3).
inline void makeDataSet(const QString& folder, const Rules& rules = {})
{
    QDir().mkpath(folder);
    auto db = xb::Database::create(folder + QStringLiteral("/MORVADEL.DBC"), 1250);
    const QString path = folder + QStringLiteral("/KNIHY.DBF");
    {
        xb::DbfCreateOptions opt;
        opt.backlink = QStringLiteral("MORVADEL.DBC");
        xb::DbfTable::create(path, {field("ID", 'C', 4), field("NAZEV", 'C', 20), field("POCET", 'N', 5)}, opt);
    }
    {
        auto t = xb::Table::open(path, xb::OpenMode::Exclusive);
        xb::TagDefinition tag;
        tag.name = QStringLiteral("ID");
        tag.keyExpression = QStringLiteral("ID");
        tag.candidate = true;
        t->addTag(tag);
    }
    xb::DbcTable def;
    def.name = QStringLiteral("KNIHY");
    def.path = QStringLiteral("KNIHY.DBF");
    def.ruleExpression = rules.record;
    def.insertTrigger = rules.insertTrigger;
    def.updateTrigger = rules.updateTrigger;
    def.deleteTrigger = rules.deleteTrigger;
    db->addTable(def);
    {
        auto t = xb::Table::open(path, xb::OpenMode::Exclusive);
        const char* names[] = {"První", "Druhá", "Třetí"};
        for (int i = 0; i < 3; ++i) {
            xb::Row r = t->blankRow();
            r.values[0] = xb::Value(QStringLiteral("A00%1").arg(i + 1));
            r.values[1] = xb::Value(u(names[i]));
            r.values[2] = xb::Value(xb::Decimal::fromMantissa(i + 1, 0));
            t->append(r);
        }
    }
    db->close();
}

// The program as a user starts it: main window, menu and oApp over a temporary program folder
// whose DATA folder holds the data set above.
struct Program
{
    QTemporaryDir dir;
    std::unique_ptr<frame::MainWindow> window;
    std::unique_ptr<frame::Application> app;

    explicit Program(bool withData = true)
    {
        ensureApp();
        window = std::make_unique<frame::MainWindow>();
        app = std::make_unique<frame::Application>(window.get(), dir.path(), QString());
        if (withData)
            makeDataSet(app->settings.paths.cdatapath);
    }
    ~Program()
    {
        app.reset();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString folder() const { return dir.path() + QLatin1Char('/'); }
};

// A line edit bound to a field: shows it on refresh, writes it into the buffer when edited.
class BoundEdit : public QLineEdit, public formbase::BoundControl
{
public:
    BoundEdit(const QString& source, QWidget* parent) : QLineEdit(parent), m_source(source)
    {
        connect(this, &QLineEdit::editingFinished, this, [this] {
            if (auto* f = formbase::baseform::formOf(this))
                f->writeBound(m_source, pendingValue());
        });
    }
    QString controlSource() const override { return m_source; }
    void refreshValue() override
    {
        auto* f = formbase::baseform::formOf(this);
        setText(f ? f->boundValue(m_source).toString().trimmed() : QString());
    }
    xb::Value pendingValue() const override { return xb::Value(text()); }

private:
    QString m_source;
};

// A record-edit form over KNIHY with a bound edit of NAZEV.
class KnihyForm : public formbase::beditform
{
public:
    explicit KnihyForm(int lockRetryMs = 200)
    {
        setName(QStringLiteral("knihy"));
        setCaption(u("Knihy"));
        formbase::CursorDef def;
        def.alias = QStringLiteral("KNIHY");
        def.table = QStringLiteral("KNIHY");
        def.database = QStringLiteral("designed/MORVADEL.DBC");
        addCursor(def);
        session().settings().lockRetryMs = lockRetryMs;
        nazev = new BoundEdit(QStringLiteral("knihy.nazev"), this);
    }
    BoundEdit* nazev;
};

} // namespace formtest
