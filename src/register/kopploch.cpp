#include "kopploch.h"
#include "xbase/utf8.h"

#include "cls_vypocet.h"

#include "frame/messages.h"
#include "xbase/dbf/field.h"
#include "xbase/error.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/transaction.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace reg {

namespace {

using ::xb::u;
QString text(const xb::Cursor& c, const char* name) { return c.value(QString::fromLatin1(name)).toString(); }

// Rounded to the decimals of the DATA field, as the row will hold it.
xb::Decimal jakoUlozeno(const xb::Cursor& data, const char* name, const xb::Decimal& v)
{
    return v.round(data.field(data.requireField(QString::fromLatin1(name))).decimals);
}

formbase::CursorDef unbuffered(const char* alias, const char* table)
{
    formbase::CursorDef def;
    def.alias = QString::fromLatin1(alias);
    def.table = QString::fromLatin1(table);
    def.database = QStringLiteral("MORVADEL.DBC");
    def.buffering = xb::Buffering::None;
    return def;
}

} // namespace

std::vector<ZdrojovaPlocha> plochyRadku(xb::Cursor& plochy, const QString& idc)
{
    std::vector<ZdrojovaPlocha> out;
    const QString key = idc.trimmed();
    if (key.isEmpty())
        return out;
    const QString order = plochy.order();
    const int link = plochy.requireField(QStringLiteral("idc_data"));
    for (plochy.seek(xb::Value(key), QStringLiteral("IDC_DATA")); !plochy.eof(); plochy.skip()) {
        xb::Row row = plochy.row();
        if (row.values[size_t(link)].toString().trimmed() != key)
            break;
        if (!row.deleted) {
            MistnostRadek m = mistnostRadku(plochy, row, plochy.recNo());
            out.push_back(ZdrojovaPlocha{std::move(row), std::move(m)});
        }
    }
    plochy.setOrder(order);
    return out;
}

KopiePloch::KopiePloch(QString zdroj, std::vector<ZdrojovaPlocha> plochy, bool prepsatnajem, int rok, int zaokr)
    : m_zdroj(std::move(zdroj)), m_plochy(std::move(plochy)), m_prepsat(prepsatnajem), m_rok(rok), m_zaokr(zaokr)
{
}

bool KopiePloch::run(BulkContext& ctx, xb::Cursor& datasave, xb::Cursor& plochy, const std::vector<BulkRow>& flats)
{
    // The session's own transaction, which the fatal-error exit rolls back with every level.
    xb::Transaction& transaction = ctx.session.transaction();
    const int vne = transaction.level();
    // The targets done since the last commit: a commit that fails undoes them all, so each is named.
    QStringList cekajici;
    auto zapis = [&] {
        if (transaction.level() <= vne)
            return;
        if (++m_zapisy == m_selhaniDavky)
            transaction.injectFailureAfter(m_selhaniPo);
        if (!ctx.guard([&] { transaction.end(); })) {
            for (const QString& adresa : cekajici)
                ctx.log(u("U bytu: ") + adresa + u(" se nepodařilo uložit nové plochy!"));
            while (transaction.level() > vne)
                if (!ctx.guard([&] { transaction.rollback(); }))
                    break;
        }
        cekajici.clear();
    };
    const qsizetype n = qsizetype(flats.size());
    for (qsizetype i = 0; i < n; ++i) {
        const BulkRow& row = flats[size_t(i)];
        frame::Messages::wait(u("Čekejte pracuji: %1/%2").arg(row.number > 0 ? row.number : i + 1).arg(n));
        if (row.idc.trimmed() == m_zdroj.trimmed())
            continue;
        bool found = false;
        if (!ctx.guard([&] { found = datasave.seek(xb::Value(row.idc), QStringLiteral("IDC")); }) || !found) {
            ctx.log(u("Byt : ") + row.adresa.trimmed() + u(" byl zřejmě právě zrušen jiným uživatelem!"));
            continue;
        }
        if (transaction.level() == vne && !ctx.guard([&] { transaction.begin(); })) {
            ctx.log(u("U bytu: ") + row.adresa.trimmed() + u(" se nepodařilo uložit nové plochy!"));
            continue;
        }
        if (kopiruj(ctx, transaction, datasave, plochy, row))
            cekajici << row.adresa.trimmed();
        if (cekajici.size() >= m_davka)
            zapis();
    }
    zapis();
    frame::Messages::wait(u("Hotovo..."));
    return true;
}

bool KopiePloch::kopiruj(BulkContext& ctx, xb::Transaction& transaction, xb::Cursor& datasave, xb::Cursor& plochy,
                         const BulkRow& row)
{
    const QString adresa = row.adresa.trimmed();
    const QString idc = text(datasave, "idc").trimmed();
    const QString klic = klicBytu(datasave);
    // The flat's own level inside the batch: rolling it back leaves the other targets' writes.
    int uroven = 0;
    auto selhani = [&](const QString& line) {
        ctx.log(line);
        while (uroven > 0 && transaction.level() >= uroven)
            if (!ctx.guard([&] { transaction.rollback(); }))
                break;
        return false;
    };
    if (!ctx.guard([&] { uroven = transaction.begin(); }))
        return selhani(u("U bytu: ") + adresa + u(" se nepodařilo uložit nové plochy!"));

    // What the flat counts once the copies stand beside its other rooms: its own linked rooms are
    // the copies now, and per room number a linked room wins over the rest. Its rooms under its
    // key are read once; the walk on idc_data adds linked rooms that stand under another key.
    std::vector<MistnostRadek> mistnosti;
    std::vector<qint64> puvodni;
    if (!ctx.guard([&] {
            for (MistnostRadek& r : radkyKlice(plochy, klic)) {
                if (r.idc_data.trimmed() == idc)
                    puvodni.push_back(r.recno);
                else
                    mistnosti.push_back(std::move(r));
            }
            const int link = plochy.requireField(QStringLiteral("idc_data"));
            for (plochy.seek(xb::Value(idc), QStringLiteral("IDC_DATA")); !plochy.eof(); plochy.skip()) {
                const xb::Row r = plochy.row();
                if (r.values[size_t(link)].toString().trimmed() != idc)
                    break;
                const qint64 recno = plochy.recNo();
                if (!r.deleted && std::find(puvodni.begin(), puvodni.end(), recno) == puvodni.end())
                    puvodni.push_back(recno);
            }
            for (qint64 recno : puvodni) {
                plochy.go(recno);
                plochy.remove();
            }
        }))
        return selhani(u("U bytu: ") + adresa + u(" nelze zrušit původní plochy!"));

    auto index = [&](const char* name) { return size_t(plochy.requireField(QString::fromLatin1(name))); };
    const size_t fIdc = index("idc_data"), fKo = index("ko"), fKc = index("kc"), fCp = index("cp"), fCb = index("cb");
    const xb::Value ko = datasave.value(QStringLiteral("ko")), kc = datasave.value(QStringLiteral("kc")),
                    cp = datasave.value(QStringLiteral("cp")), cb = datasave.value(QStringLiteral("cb")),
                    link = datasave.value(QStringLiteral("idc"));
    for (const ZdrojovaPlocha& zdroj : m_plochy) {
        xb::Row copy = zdroj.row;
        copy.deleted = false;
        copy.values[fIdc] = link;
        copy.values[fKo] = ko;
        copy.values[fKc] = kc;
        copy.values[fCp] = cp;
        copy.values[fCb] = cb;
        // Whole rows: a key checked field by field could collide on a half-written row.
        if (!ctx.guard([&] { plochy.appendRow(copy); }))
            return selhani(u("K objektu : ") + adresa + u(" nelze zkopírovat nové plochy!"));
        MistnostRadek m = zdroj.mistnost;
        m.idc_data = idc;
        m.recno = std::numeric_limits<qint64>::max();
        mistnosti.push_back(std::move(m));
    }

    const SoucetPloch soucet = secti(mistnostiBytu(std::move(mistnosti), idc));
    // The increase is computed from the area and rent as the row keeps them, so that the
    // detail's next recompute gives the same rent.
    const xb::Decimal plocha = jakoUlozeno(datasave, "podlplocha", soucet.plocha_naj);
    const xb::Decimal najem = m_prepsat ? jakoUlozeno(datasave, "mesnajem", soucet.kc_plocha)
                                        : datasave.value(QStringLiteral("mesnajem")).toDecimal();
    if (!ctx.guard([&] {
            std::vector<std::pair<QString, xb::Value>> values{{QStringLiteral("podlplocha"), xb::Value(plocha)},
                                                              {QStringLiteral("plochy"), xb::Value::logical(true)}};
            if (m_prepsat)
                values.emplace_back(QStringLiteral("mesnajem"), xb::Value(najem));
            datasave.replace(values);
        }))
        return selhani(u("U bytu: ") + adresa + u(" se nepodařilo uložit nové plochy!"));

    cls_vypocet vypocet;
    vypocet.nastav_rok(xb::Decimal(m_rok));
    vypocet.nastav_zaokrouhleni(xb::Decimal(m_zaokr));
    vypocet.nastav_mes_najem(najem);
    vypocet.nastav_podl_plochu(plocha);
    vypocet.nastav_cil_najem(datasave.value(QStringLiteral("cn")).toDecimal());
    QString chyba;
    try {
        chyba = vypocet.vypocet();
    } catch (const xb::Error& e) {
        chyba = e.message();
    }
    const QString neprepocteno = u("U bytu: ") + adresa + u(" se nepodařilo přepočítat nový nájem!");
    if (!chyba.isEmpty())
        return selhani(neprepocteno);
    if (!ctx.guard([&] {
            datasave.replace({{QStringLiteral("aktnajem"), xb::Value(vypocet.dej_akt_najem())},
                              {QStringLiteral("mp"), xb::Value(vypocet.dej_prirustek_proc())},
                              {QStringLiteral("nsazba"), xb::Value(vypocet.dej_novou_sazbu())},
                              {QStringLiteral("nnajem"), xb::Value(vypocet.dej_novy_najem())}});
        }))
        return selhani(neprepocteno);
    if (!ctx.guard([&] { transaction.end(); }))
        return selhani(u("U bytu: ") + adresa + u(" se nepodařilo uložit nové plochy!"));
    return true;
}

void KopiePloch::setDavka(int cilu) { m_davka = std::max(1, cilu); }

void KopiePloch::selhaniZapisu(int davka, int zapisu)
{
    m_selhaniDavky = davka;
    m_selhaniPo = zapisu;
}

kopploch::kopploch(QString idc) : m_idc(std::move(idc))
{
    setCaption(u("Kopie ploch ze zvoleného bytu do vybraných bytů"));
    addCursor(unbuffered("R_PLOCHY", "R_PLOCHY"));
    addCursor(unbuffered("DataSave", "DATA"));

    auto* zdroj = new QGroupBox(this);
    m_zdrojBox = zdroj;
    auto* g = new QGridLayout(zdroj);
    auto box = [&](const char* field, int chars) {
        auto* e = new QLineEdit(zdroj);
        e->setReadOnly(true);
        e->setObjectName(QStringLiteral("txt_") + QString::fromLatin1(field));
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('W')) * chars + 12);
        m_zdroj.emplace_back(field, e);
        return e;
    };
    auto line = [&](int row) {
        auto* h = new QHBoxLayout;
        g->addLayout(h, row, 1);
        return h;
    };
    g->addWidget(new QLabel(u("Externí identifikátor"), zdroj), 0, 0);
    QHBoxLayout* klic = line(0);
    klic->addWidget(box("otherkey", 14));
    const char* parts[] = {"ko", "kc", "cp", "cb"};
    const char* captions[] = {"KO", "KC", "CP", "CB"};
    const int widths[] = {2, 2, 5, 3};
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            klic->addWidget(new QLabel(QStringLiteral("-"), zdroj));
        klic->addWidget(new QLabel(QString::fromLatin1(captions[i]), zdroj));
        klic->addWidget(box(parts[i], widths[i]));
    }
    klic->addStretch();
    g->addWidget(new QLabel(u("Ulice"), zdroj), 1, 0);
    QHBoxLayout* adresa = line(1);
    adresa->addWidget(box("ab_ulice", 16));
    adresa->addWidget(new QLabel(u("č.p."), zdroj));
    adresa->addWidget(box("ab_cp", 5));
    adresa->addWidget(new QLabel(u("č.o."), zdroj));
    adresa->addWidget(box("ab_co", 4));
    adresa->addWidget(new QLabel(u("č.b."), zdroj));
    QLineEdit* byt = box("cb", 3);
    byt->setObjectName(QStringLiteral("txt_cb2"));
    adresa->addWidget(byt);
    adresa->addStretch();
    g->addWidget(new QLabel(u("Obec"), zdroj), 2, 0);
    QHBoxLayout* obec = line(2);
    obec->addWidget(box("ab_obec", 14));
    obec->addStretch();
    g->setColumnStretch(1, 1);
    panelArea()->addWidget(zdroj);
    panelArea()->addWidget(new QLabel(u("Vybrané objekty"), this));
    placePanel(selection::PanelKind::Objekty);

    m_najem = new QCheckBox(u("Přepsat měsíční placené nájemné částkou za úhradu ploch"), this);
    m_najem->setChecked(false);
    optionsArea()->addWidget(m_najem);
}

bool kopploch::Init()
{
    if (!frmHrAkce::Init())
        return false;
    // The source's boxes in one row each, never squeezed over one another.
    setMinimumWidth(std::max(minimumWidth(), m_zdrojBox->sizeHint().width() + 24));
    if (!guard([&] { m_zdrojplochy = plochyRadku(dataCursor(QStringLiteral("R_PLOCHY")), m_idc); }))
        return false;
    if (m_zdrojplochy.empty()) {
        frame::Messages::beep();
        frame::Messages::box(u("Vybraný byt nemá definovány žádné plochy!"), frame::Buttons::Ok, frame::Icon::Warning,
                             u("Výstraha"));
        return false;
    }
    xb::Cursor& data = mainCursor();
    bool found = false;
    if (!guard([&] { found = data.seek(xb::Value(m_idc), QStringLiteral("IDC")); }))
        return false;
    if (!found) {
        frame::Messages::beep();
        frame::Messages::box(u("Záznam byl zřejmě zrušen jiným uživatelem!"), frame::Buttons::Ok, frame::Icon::Warning,
                             u("Výstraha"));
        return false;
    }
    for (auto& [field, edit] : m_zdroj)
        edit->setText(text(data, field).trimmed());
    return true;
}

QString kopploch::otazka() const { return u("Opravdu chcete přepsat původní plochy u vybraných bytů?"); }

QString kopploch::nazevulohy() const { return u("Kopie ploch"); }

bool kopploch::provest(BulkContext& ctx)
{
    KopiePloch kopie(m_idc, m_zdrojplochy, m_najem->isChecked(), rok, zaokr);
    return kopie.run(ctx, dataCursor(QStringLiteral("DataSave")), dataCursor(QStringLiteral("R_PLOCHY")),
                     vybraneradky());
}

} // namespace reg
