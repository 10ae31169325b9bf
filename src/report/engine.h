// report::Engine: runs a layout over the visible rows of a cursor and lays its bands into pages.
//
// Field expressions are xBase expressions compiled once over the cursor; names that are no field
// resolve to the properties of the print form that runs the layout ("thisform.kde", "m.kde" or
// "kde") and to the report's own "_pageno". Property values are data: they are read as values,
// never compiled.
#pragma once

#include "report/layout.h"
#include "report/pagemodel.h"
#include "xbase/dbf/value.h"

#include <QHash>
#include <QString>
#include <memory>

namespace xb {
class Cursor;
}

namespace report {

// The properties a layout may read.
class Properties
{
public:
    virtual ~Properties() = default;
    // Names are compared without regard to case.
    virtual bool hasProperty(const QString& name) const = 0;
    virtual xb::Value property(const QString& name) const = 0;
};

class PropertyMap : public Properties
{
public:
    void set(const QString& name, const xb::Value& value) { m_values.insert(name.toLower(), value); }
    bool hasProperty(const QString& name) const override { return m_values.contains(name.toLower()); }
    xb::Value property(const QString& name) const override { return m_values.value(name.toLower()); }

private:
    QHash<QString, xb::Value> m_values;
};

struct RunOptions
{
    // The paper in mm instead of the layout's (0 = the layout's own); the bands keep their places.
    double paperWidth = 0;
    double paperHeight = 0;
};

class Engine
{
public:
    // Compiles every expression of the layout; throws xb::Error (the expression's number) when
    // one does not compile. The cursor and the properties must outlive the engine.
    Engine(const Layout& layout, xb::Cursor& cursor, const Properties* properties = nullptr,
           const RunOptions& options = {}, const QString& layoutFolder = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Lays out the visible rows from the top; every finished page goes to the sink at once.
    // Returns the number of pages. Leaves the cursor where it was. Throws xb::Error when an
    // expression fails on a row.
    int run(PageSink& sink);

    double pageWidth() const;
    double pageHeight() const;

    // Lines of a text in a font, wrapped to a width in mm (words longer than the width are
    // broken); an empty text gives one empty line. The height of one line in mm.
    static QStringList wrap(const QString& text, const FontSpec& font, double widthMm);
    static double lineHeight(const FontSpec& font);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Runs a layout into a list of pages (the preview, tests).
std::vector<Page> renderPages(const Layout& layout, xb::Cursor& cursor, const Properties* properties = nullptr,
                              const RunOptions& options = {});

} // namespace report
