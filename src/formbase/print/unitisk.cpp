#include "unitisk.h"

#include "formbase/controls/basecontrols.h"
#include "frame/tasks.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QTabBar>

namespace formbase {

unitisk::unitisk(const QVariantList& args, QWidget* parent) : bcontroltiskform(args.mid(0, 2), parent)
{
    setName(QStringLiteral("Bcontroltiskform1"));
    upravpoziceprvkupage2 = true;
    // No tabs: the form opens on "Parametry tisku".
    pgfStranky()->setCurrentIndex(1);
    pgfStranky()->tabBar()->hide();
    pgfStranky()->setTabEnabled(0, false);
    if (args.size() > 2)
        aktalias = args.at(2).toString();
    if (args.size() > 3 && args.at(3).typeId() == QMetaType::QString)
        titulek = args.at(3).toString();
    if (args.size() > 4 && args.at(4).typeId() == QMetaType::QString)
        subtitulek = args.at(4).toString();
    addReportProperty(QStringLiteral("titulek"), [this] { return xb::Value(titulek); });
    addReportProperty(QStringLiteral("subtitulek"), [this] { return xb::Value(subtitulek); });
    addReportProperty(QStringLiteral("aktalias"), [this] { return xb::Value(aktalias); });
}

bool unitisk::pripravitdata()
{
    session().select(aktalias);
    session().at(aktalias).goTop();
    return true;
}

frame::TaskForm* unitisk::create(const QVariantList& args) { return openForm(new unitisk(args)); }

void registerPrintForms() { frame::FormRegistry::add(QStringLiteral("_unitisk"), &unitisk::create); }

void printErrorList(const QString& task, const QList<QPair<QChar, QString>>& lines)
{
    xb::DataSession& g = xb::DataSession::global();
    const QString selected = g.selectedAlias();
    xb::Cursor& title = g.createCursor(QStringLiteral("C_ERRTITLE"), {{QStringLiteral("errortitle"), 'C', 254}});
    xb::Row t = title.table().blankRow();
    t.values[0] = xb::Value(task.left(254));
    title.appendRow(t);
    xb::Cursor& mess = g.createCursor(QStringLiteral("C_ERRMESS"),
                                      {{QStringLiteral("typ"), 'C', 1}, {QStringLiteral("errormess"), 'C', 254}});
    for (const auto& [code, text] : lines) {
        xb::Row r = mess.table().blankRow();
        r.values[0] = xb::Value(QString(code));
        r.values[1] = xb::Value(text.left(254));
        mess.appendRow(r);
    }
    g.select(QStringLiteral("C_ERRMESS"));
    frame::DoInternalForm(QStringLiteral("_unitisk"), {1, QStringLiteral("_ErrMess"), QStringLiteral("C_ERRMESS")});
    g.close(QStringLiteral("C_ERRMESS"));
    g.close(QStringLiteral("C_ERRTITLE"));
    if (!selected.isEmpty() && g.isUsed(selected))
        g.select(selected);
}

} // namespace formbase
