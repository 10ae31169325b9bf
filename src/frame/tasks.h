// Running tasks and forms: Run_Task by task number through the task table ULOHY, DoForm by form
// module name (an open copy comes to the front), DoInternalForm for a modal form with a result.
// Forms come into being only through the registry below, a table from module name to a C++
// factory; nothing is ever loaded by name.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

class QWidget;

namespace frame {

// A form as the frame sees it; the form classes implement it.
class TaskForm
{
public:
    virtual ~TaskForm() = default;
    virtual QWidget* formWidget() = 0;
    // The form object's name (the second column of seznamscreen).
    virtual QString formName() const = 0;
    // Shows the form modeless on the main window.
    virtual void showModeless() = 0;
    // Runs the form modally; its result when it closes, false when it gives none.
    virtual QVariant runModal() = 0;
};

// Makes the form of a module, opened (tables, position, Init) but not yet shown; nullptr when the
// form did not come into being (it refused and said why itself). The arguments are those the
// caller gave after the module name.
using FormFactory = std::function<TaskForm*(const QVariantList& args)>;

class FormRegistry
{
public:
    // Module names are compared without regard to case.
    static void add(const QString& module, FormFactory factory);
    static void remove(const QString& module);
    static bool contains(const QString& module);
    // Error 1 when the module is not registered.
    static TaskForm* create(const QString& module, const QVariantList& args = {});
};

// The name of the form-module field of ULOHY.
inline constexpr const char* kTaskFormField = "FORMULAR";

// Runs task n of ULOHY (opened in the global data session from the program folder, closed after).
void Run_Task(int n);
// True when the form of the module is now open and in front.
bool DoForm(const QString& module, const QVariantList& args = {});
// Runs the module's form modally with 0 to 10 arguments; its result, false when it gives none.
QVariant DoInternalForm(const QString& module, const QVariantList& args = {});

} // namespace frame
