/*
 * Keeps a list of open handles, each with its messages, and mirrors it in the view if one is set.
 * Start gives out a number, SaveError appends under it and updates button and window, Stop counts
 * and may close, and CloseHandle takes down the windows before the entry goes. Methods given a
 * number that is not open change nothing and report it by their result.
 */
#include "errormessager.h"

#include <algorithm>

namespace frame {

ErrorMessager::ErrorMessager() = default;

ErrorMessager::~ErrorMessager() = default;

void ErrorMessager::setView(std::unique_ptr<ErrorMessagerView> view) { m_view = std::move(view); }

ErrorMessager::Handle* ErrorMessager::find(int handle)
{
    for (Handle& h : m_handles)
        if (h.number == handle)
            return &h;
    return nullptr;
}

const ErrorMessager::Handle* ErrorMessager::find(int handle) const
{
    // The lookup changes nothing itself, so the const version can share it.
    return const_cast<ErrorMessager*>(this)->find(handle);
}

int ErrorMessager::Start(const QString& task, int handle, bool replace)
{
    if (handle > 0 && find(handle)) {
        if (!replace)
            return handle;
        CloseHandle(handle);
    }
    // With 1, 2 and 3 open and 2 closed again, the next number is 2 and m_lastUsed stays 3; with
    // no gap it is m_lastUsed + 1. A replaced handle was closed above, so its number is free as
    // well.
    int number = 1;
    while (number <= m_lastUsed && find(number))
        ++number;
    m_lastUsed = std::max(m_lastUsed, number);
    m_handles.append(Handle{number, task, {}});
    return number;
}

bool ErrorMessager::SaveError(int handle, const QString& text, const QVariant& code, bool noShow)
{
    Handle* h = find(handle);
    if (!h)
        return false;
    // Only a text of one character counts: the number 3, "5" and "12" all end up as '2'.
    QChar c = QLatin1Char('2');
    if (code.typeId() == QMetaType::QString) {
        const QString s = code.toString();
        if (s.size() == 1 && s.at(0) >= QLatin1Char('1') && s.at(0) <= QLatin1Char('4'))
            c = s.at(0);
    }
    const ErrorMessage line{text, c};
    h->messages.append(line);
    if (!m_view)
        return true;
    if (!m_view->hasToolbar())
        m_view->createToolbar();
    // The size is 1 just after the first message, so a handle without messages has no button.
    // CloseHandle relies on the same rule.
    if (h->messages.size() == 1)
        m_view->addButton(handle, h->task);
    // noShow holds back the window only; the button is already there. A newly opened window gets
    // the whole list, this message included, so addLine is needed only for an open one.
    if (!noShow) {
        if (m_view->isScreenOpen(handle))
            m_view->addLine(handle, line);
        else
            ShowErrors(handle);
    }
    return true;
}

int ErrorMessager::Stop(int handle, const QString& filter, bool noWindow, bool close)
{
    const Handle* h = find(handle);
    if (!h)
        return -1;
    int result = 0;
    if (!h->messages.isEmpty()) {
        if (!noWindow)
            ShowErrors(handle, true);
        // Counted before the handle is closed, since ErrorCount gives -1 for a closed one.
        result = ErrorCount(handle, filter);
    }
    if (close || find(handle)->messages.isEmpty())
        CloseHandle(handle);
    return result;
}

int ErrorMessager::ErrorCount(int handle, const QString& filter) const
{
    const Handle* h = find(handle);
    if (!h)
        return -1;
    QString codes;
    for (QChar c : filter)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('4'))
            codes += c;
    // For codes 1, 2, 2, 4 the filter "24" gives 3. The filter "9" leaves no valid code and so
    // counts all 4.
    if (codes.isEmpty() || codes.contains(QLatin1Char('0')))
        return int(h->messages.size());
    return int(std::count_if(h->messages.begin(), h->messages.end(),
                             [&](const ErrorMessage& m) { return codes.contains(m.code); }));
}

bool ErrorMessager::ShowErrors(int handle, bool enableButtons)
{
    const Handle* h = find(handle);
    if (!h)
        return false;
    if (!m_view)
        return true;
    if (!m_view->isScreenOpen(handle))
        m_view->openScreen(handle, h->task, h->messages);
    if (enableButtons)
        m_view->enableScreenButtons(handle);
    return true;
}

bool ErrorMessager::CloseHandle(int handle)
{
    const Handle* h = find(handle);
    if (!h)
        return false;
    // Read before removeIf, after which h no longer points to a valid entry.
    const bool hadButton = !h->messages.isEmpty();
    if (m_view) {
        if (m_view->isScreenOpen(handle))
            m_view->closeScreen(handle);
        if (hadButton && m_view->hasToolbar())
            m_view->removeButton(handle);
    }
    m_handles.removeIf([handle](const Handle& x) { return x.number == handle; });
    if (m_handles.isEmpty())
        m_lastUsed = 0;
    return true;
}

// Rows follow the order of opening, not the numbers: with 1 and 3 open, a reused 2 goes to row 3.
int ErrorMessager::HandleToIndex(int handle) const
{
    for (qsizetype i = 0; i < m_handles.size(); ++i)
        if (m_handles[i].number == handle)
            return int(i) + 1;
    return 0;
}

// Closes the window only; messages and button stay until CloseHandle.
void ErrorMessager::releaseerrscreen(int handle)
{
    if (m_view && m_view->isScreenOpen(handle))
        m_view->closeScreen(handle);
}

QString ErrorMessager::taskName(int handle) const
{
    const Handle* h = find(handle);
    return h ? h->task : QString();
}

QList<ErrorMessage> ErrorMessager::messages(int handle) const
{
    const Handle* h = find(handle);
    return h ? h->messages : QList<ErrorMessage>();
}

QList<int> ErrorMessager::handles() const
{
    QList<int> out;
    for (const Handle& h : m_handles)
        out << h.number;
    return out;
}

QString ErrorMessager::clipboardText(const QList<ErrorMessage>& lines)
{
    QString out;
    for (const ErrorMessage& m : lines)
        out += m.text + QLatin1Char('\n');
    return out;
}

QString ErrorMessager::buttonCaption(int handle) { return QStringLiteral("%1").arg(handle, 2, 10, QLatin1Char('0')); }

} // namespace frame
