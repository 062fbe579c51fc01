/*
 * Lookups and edits over the parsed template tree: font inheritance, band search within one scope,
 * and recursive name searches that go down through region children and sub-report scopes.
 * findElement and findBand walk the tree depth first and return the first case-insensitive match
 * in declaration order. The two setters use those searches to apply hook changes in place.
 * pipelineNames gathers every pipeline name once.
 */
#include "ReportTemplate.h"

// Each part falls back from this font to the base and then to a fixed default: an empty family
// becomes the base family or DejaVu Sans, and a size of 0 becomes the base size or 9 pt. For the
// -1 style flags the base decides, and a base that is also -1 means off. For example bold=-1 with
// base bold=1 gives bold, and italic=-1 with base italic=-1 gives upright.
QFont ReportFont::resolve(const ReportFont &base) const
{
    QFont f(family.isEmpty() ? (base.family.isEmpty() ? QStringLiteral("DejaVu Sans") : base.family) : family);
    const double pt = size > 0 ? size : (base.size > 0 ? base.size : 9.0);
    f.setPointSizeF(pt);
    auto pick = [](int mine, int inherited) { return mine >= 0 ? mine == 1 : inherited == 1; };
    f.setBold(pick(bold, base.bold));
    f.setItalic(pick(italic, base.italic));
    f.setUnderline(pick(underline, base.underline));
    // The same line breaks at every resolution: no hinting. No ligatures either, so the
    // text of a PDF reads back and searches letter by letter.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
    return f;
}

// Returns the first band of that kind in declaration order.
ReportBand *ReportScope::band(BandKind kind) const
{
    for (const auto &b : bands)
        if (b->kind == kind)
            return b.get();
    return nullptr;
}

// Group bands of one kind are told apart by their field, compared ignoring case.
ReportBand *ReportScope::groupBand(BandKind kind, const QString &field) const
{
    for (const auto &b : bands)
        if (b->kind == kind && b->groupField.compare(field, Qt::CaseInsensitive) == 0)
            return b.get();
    return nullptr;
}

namespace {

ReportElement *findIn(const std::vector<std::unique_ptr<ReportElement>> &elements, const QString &name);

// Searches the elements of the scope's bands and their nested content, but not the band names
// themselves.
ReportElement *findInScope(const ReportScope &scope, const QString &name)
{
    for (const auto &b : scope.bands)
        if (ReportElement *e = findIn(b->elements, name))
            return e;
    return nullptr;
}

// An element's own name is tested before its region children and then its sub-report, so a match
// higher in the tree wins. Unnamed elements never match.
ReportElement *findIn(const std::vector<std::unique_ptr<ReportElement>> &elements, const QString &name)
{
    for (const auto &e : elements) {
        if (!e->name.isEmpty() && e->name.compare(name, Qt::CaseInsensitive) == 0)
            return e.get();
        if (ReportElement *c = findIn(e->children, name))
            return c;
        if (e->sub)
            if (ReportElement *c = findInScope(*e->sub, name))
                return c;
    }
    return nullptr;
}

// Recurses only into sub-reports placed directly on a band; elements inside regions are not
// examined for sub-reports.
ReportBand *findBandIn(const ReportScope &scope, const QString &name)
{
    for (const auto &b : scope.bands) {
        if (!b->name.isEmpty() && b->name.compare(name, Qt::CaseInsensitive) == 0)
            return b.get();
        for (const auto &e : b->elements)
            if (e->sub)
                if (ReportBand *found = findBandIn(*e->sub, name))
                    return found;
    }
    return nullptr;
}

void collectPipelines(const ReportScope &scope, QStringList &out);

// Appends each non-empty pipeline once, comparing ignoring case, so the first spelling met is the
// one kept.
void collectElementPipelines(const std::vector<std::unique_ptr<ReportElement>> &elements, QStringList &out)
{
    for (const auto &e : elements) {
        if (!e->pipeline.isEmpty() && !out.contains(e->pipeline, Qt::CaseInsensitive))
            out.append(e->pipeline);
        collectElementPipelines(e->children, out);
        if (e->sub)
            collectPipelines(*e->sub, out);
    }
}

void collectPipelines(const ReportScope &scope, QStringList &out)
{
    if (!scope.pipeline.isEmpty() && !out.contains(scope.pipeline, Qt::CaseInsensitive))
        out.append(scope.pipeline);
    for (const auto &b : scope.bands)
        collectElementPipelines(b->elements, out);
}

} // namespace

ReportElement *ReportTemplate::findElement(const QString &name) const
{
    // An empty name returns nullptr at once instead of being searched for.
    return name.isEmpty() ? nullptr : findInScope(body, name);
}

ReportBand *ReportTemplate::findBand(const QString &name) const
{
    return name.isEmpty() ? nullptr : findBandIn(body, name);
}

ReportBand *ReportTemplate::bandAt(int index) const
{
    // Indexes only the report's own bands; a negative or too large index gives nullptr.
    return index >= 0 && index < int(body.bands.size()) ? body.bands.at(index).get() : nullptr;
}

QStringList ReportTemplate::pipelineNames() const
{
    QStringList out;
    collectPipelines(body, out);
    return out;
}

bool ReportTemplate::setElementText(const QString &name, const QString &text)
{
    ReportElement *e = findElement(name);
    if (!e)
        return false;
    e->text = text;
    // For fields, variables and barcodes the flag marks this text as replacing the data value; a
    // Text element's text is simply replaced.
    if (e->kind != ElementKind::Text)
        e->overridden = true;
    return true;
}

bool ReportTemplate::setElementVisible(const QString &name, bool visible)
{
    // Elements are tried before bands, so a name shared by both reaches the element.
    if (ReportElement *e = findElement(name)) {
        e->visible = visible;
        return true;
    }
    if (ReportBand *b = findBand(name)) {
        b->visible = visible;
        return true;
    }
    return false;
}
