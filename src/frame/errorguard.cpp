#include "errorguard.h"

#include <QStringList>
#include <string_view>

namespace frame {

namespace {
bool g_aborting = false;
int g_slotDepth = 0;
} // namespace

QString methodName(const std::source_location& where)
{
    // function_name() is a whole signature ("bool ns::data_det::save(int)"): keep the last two
    // parts of the qualified name.
    std::string_view s = where.function_name();
    if (const auto paren = s.find('('); paren != std::string_view::npos)
        s = s.substr(0, paren);
    // The return type ends at the last blank outside template brackets.
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<')
            ++depth;
        else if (s[i] == '>')
            --depth;
        else if (s[i] == ' ' && depth == 0)
            start = i + 1;
    }
    s = s.substr(start);
    QString name = QString::fromUtf8(s.data(), qsizetype(s.size()));
    QStringList parts = name.split(QStringLiteral("::"));
    while (parts.size() > 2)
        parts.removeFirst();
    return parts.join(QLatin1Char('.'));
}

QString internalErrorText(const std::exception* e)
{
    QString text = QStringLiteral("Vnitřní chyba programu");
    if (e && e->what() && *e->what())
        text += QStringLiteral(": ") + QString::fromUtf8(e->what());
    return text;
}

bool isAborting() { return g_aborting; }
void setAborting(bool on) { g_aborting = on; }
int slotDepth() { return g_slotDepth; }

namespace detail {
SlotScope::SlotScope() { ++g_slotDepth; }
SlotScope::~SlotScope() { --g_slotDepth; }

void abortCaught()
{
    // The outermost slot hands back to an event loop no aborted form runs any more.
    if (g_slotDepth <= 1)
        g_aborting = false;
}
} // namespace detail

} // namespace frame
