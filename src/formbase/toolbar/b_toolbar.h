// b_toolbar: the program's toolbar, a dock window of the main window that remembers from one run
// to the next whether it was docked and where, or where it floated (INI section
// "ToolbarPositions": the dock position 0 top, 1 left, 2 right, 3 bottom, or "top,left" of the
// floating bar). A dock window rather than a QToolBar, because only a dock window floats at a
// given place. b_toolbarbutton is the button placed on it.
#pragma once

#include <QDockWidget>
#include <QToolButton>
#include <optional>

class QBoxLayout;
class QMainWindow;

namespace formbase {

// What an entry of "ToolbarPositions" says: a dock position or the top-left of a floating bar.
struct ToolbarPlace
{
    std::optional<int> dock; // 0 top, 1 left, 2 right, 3 bottom
    int top = 0;
    int left = 0;
};
// nullopt for a blank entry; "120,340" floats with the top 120 and the left 340; another text is
// a dock position (a text that is no number reads as 0).
std::optional<ToolbarPlace> parseToolbarPlace(const QString& text);
QString toolbarPlaceText(const ToolbarPlace& place);

class b_toolbarbutton : public QToolButton
{
    Q_OBJECT
public:
    explicit b_toolbarbutton(QWidget* parent = nullptr);
};

class b_toolbar : public QDockWidget
{
    Q_OBJECT
public:
    explicit b_toolbar(QMainWindow* mainWindow);
    ~b_toolbar() override;

    QString aliastoolbar = QStringLiteral("ToolBar");

    // Places the bar from its entry; false (the bar unchanged) when the entry is missing or blank.
    bool restoreposition(const QString& key = {});
    void saveposition(const QString& key = {});
    // Creation: the remembered place, else docked at the top. Destruction: records the place
    // and hides.
    void create();
    void destroy();

    ToolbarPlace place() const;
    void setPlace(const ToolbarPlace& place);

    void addButton(QWidget* button);
    void removeButton(QWidget* button);
    QList<QWidget*> buttons() const;

private:
    QString keyOf(const QString& key) const { return key.isEmpty() ? aliastoolbar : key; }
    void relayout(Qt::DockWidgetArea area);

    QMainWindow* m_main;
    QBoxLayout* m_layout;
};

} // namespace formbase
