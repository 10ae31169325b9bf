#include "proced1.h"

#include "xbase/error.h"

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <mutex>

namespace frame {

namespace {

struct TempState
{
    std::mutex mutex;
    QString base;
    std::unique_ptr<QTemporaryDir> dir;
};

TempState& tempState()
{
    static TempState state;
    return state;
}

std::atomic<quint64> nameCounter{0};

} // namespace

QString Num_Na_Char(const xb::Decimal& cislo)
{
    if (cislo.isZero())
        return QStringLiteral("0");
    // As the number written in 31 characters with 15 decimals: when the integer part needs more
    // room, decimals give way, as the runtime's STR does.
    constexpr int Width = 31;
    int decimals = 15;
    xb::Decimal v = cislo.round(decimals);
    std::string text = v.toString();
    for (;;) {
        const auto point = text.find('.');
        const int intLen = int(point == std::string::npos ? text.size() : point);
        const int fits = intLen >= Width ? 0 : std::min(15, Width - intLen - 1);
        if (fits >= decimals || decimals == 0)
            break;
        decimals = fits;
        v = cislo.round(decimals);
        text = v.toString();
    }
    if (v.isZero())
        return QStringLiteral("0"); // too small for 15 decimals: still reads back as a number

    const bool neg = text[0] == '-';
    std::string digits = neg ? text.substr(1) : text;
    const auto point = digits.find('.');
    if (point != std::string::npos) {
        // zeros inside stay; a text without a point keeps its zeros, they are the value
        while (digits.back() == '0')
            digits.pop_back();
        if (digits.back() == '.')
            digits.pop_back();
    }
    // the zero before the point goes only when the text starts with it; a minus sign stays first
    if (!neg) {
        size_t lead = 0;
        while (lead + 1 < digits.size() && digits[lead] == '0')
            ++lead;
        digits.erase(0, lead);
    }
    return QString::fromStdString(neg ? "-" + digits : digits);
}

QString VratNazevSouboru(const QString& cesta, bool sPriponou)
{
    qsizetype start = 0;
    for (qsizetype i = cesta.size() - 1; i >= 0; --i) {
        const QChar c = cesta[i];
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')) {
            start = i + 1;
            break;
        }
    }
    QString nazev = cesta.mid(start);
    if (!sPriponou) {
        const qsizetype dot = nazev.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            nazev.truncate(dot);
    }
    return nazev;
}

void setTempBase(const QString& folder)
{
    TempState& st = tempState();
    std::lock_guard lock(st.mutex);
    st.base = folder;
}

QString privateTempFolder()
{
    TempState& st = tempState();
    std::lock_guard lock(st.mutex);
    if (!st.dir) {
        const QString base = st.base.isEmpty() ? QDir::tempPath() : st.base;
        // QTemporaryDir makes a new folder with a random name, readable by its owner only (0700)
        auto dir = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("morvadel-XXXXXX")));
        if (!dir->isValid())
            throw xb::Error(
                xb::err::InvalidPath,
                QStringLiteral("Nelze vytvořit složku pro dočasné soubory v %1.").arg(QDir::toNativeSeparators(base)));
        st.dir = std::move(dir);
    }
    QString path = st.dir->path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString PracFileName()
{
    // seven base-36 digits of a counter: 36^7 names, far more than one run can use
    static constexpr char Digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    quint64 n = ++nameCounter;
    char name[8];
    name[0] = '_';
    for (int i = 7; i >= 1; --i) {
        name[i] = Digits[n % 36];
        n /= 36;
    }
    return QString::fromLatin1(name, 8);
}

} // namespace frame
