/*
 * Parses the line-based template text into a ReportTemplate, throwing ParseError on the first
 * problem. readFile checks the file and hands its UTF-8 text to readText, which runs a Parser and
 * turns any error into a message plus line number. The Parser joins continued lines, and tokenize
 * splits each into a keyword, bare words and key=value pairs. Each handler takes the keys it knows
 * from Attrs, which rejects any left over. A stack of frames tracks open band, region and
 * sub-report blocks, each closed by end, so every element lands in the right container.
 */
#include "TemplateReader.h"

#include "Barcode.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace {

// Templates larger than 1 MiB (1,048,576 bytes) are refused before parsing.
constexpr qint64 kMaxTemplateBytes = 1024 * 1024;
// push throws once 16 frames are open, so at most 16 blocks nest.
constexpr int kMaxDepth = 16;            // blocks inside blocks (bands, regions, sub-reports)
constexpr double kMaxPageSide = 1200.0;  // mm: a little over A0
constexpr qint64 kMaxImageBytes = 16 * 1024 * 1024;
// 25 million pixels: 5000x5000 passes, while 5001x5000 is refused.
constexpr qint64 kMaxImagePixels = 25'000'000;

// Thrown for every template error; readText catches it and pairs the message with the parser's
// current line.
struct ParseError {
    QString message;
};

// One logical line after continuation joining; number is its first physical line, used in error
// messages.
struct Line {
    int number = 0;
    QString keyword;
    QStringList words;                 // bare words after the keyword
    QList<QPair<QString, QString>> attrs;
};

// Splits one logical line into the keyword, bare words and key=value pairs.
Line tokenize(const QString &text, int number)
{
    Line line;
    line.number = number;
    int i = 0;
    const int n = text.size();
    bool firstToken = true;
    // Tokens are separated by whitespace. A '#' that starts a token ends the line, while a '#'
    // inside a token or value is kept.
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        if (i >= n || text.at(i) == QLatin1Char('#'))
            break;
        QString key;
        QString value;
        bool hasValue = false;
        bool quoted = false;
        // key part (or a bare word)
        while (i < n && !text.at(i).isSpace() && text.at(i) != QLatin1Char('=')) {
            // A quote may only open a value right after '=', so key"x or a quoted bare word
            // throws.
            if (text.at(i) == QLatin1Char('"'))
                throw ParseError{QStringLiteral("aspas fora de lugar")};
            key += text.at(i++);
        }
        if (i < n && text.at(i) == QLatin1Char('=')) {
            hasValue = true;
            ++i;
            if (i < n && text.at(i) == QLatin1Char('"')) {
                quoted = true;
                ++i;
                bool closed = false;
                while (i < n) {
                    const QChar c = text.at(i++);
                    if (c == QLatin1Char('"')) {
                        closed = true;
                        break;
                    }
                    if (c == QLatin1Char('\\') && i < n) {
                        const QChar e = text.at(i++);
                        if (e == QLatin1Char('n'))
                            value += QLatin1Char('\n');
                        else if (e == QLatin1Char('t'))
                            value += QLatin1Char('\t');
                        else
                            value += e;
                        continue;
                    }
                    value += c;
                }
                if (!closed)
                    throw ParseError{QStringLiteral("texto entre aspas sem fechamento")};
                // The closing quote must end the token, so text="a"b throws.
                if (i < n && !text.at(i).isSpace())
                    throw ParseError{QStringLiteral("falta espaço depois de \"%1\"").arg(value)};
            } else {
                // An unquoted value runs to the next whitespace and may contain '=' or quotes;
                // key= with nothing after it gives an empty value.
                while (i < n && !text.at(i).isSpace())
                    value += text.at(i++);
            }
        }
        Q_UNUSED(quoted);
        // Reached by a token such as =value that has no key.
        if (key.isEmpty())
            throw ParseError{QStringLiteral("atributo sem nome")};
        // The first token must be a bare word and becomes the keyword; later bare words and pairs
        // keep their order.
        if (firstToken) {
            if (hasValue)
                throw ParseError{QStringLiteral("a linha deve começar por uma palavra-chave")};
            line.keyword = key;
            firstToken = false;
        } else if (hasValue) {
            line.attrs.append({key, value});
        } else {
            line.words.append(key);
        }
    }
    return line;
}

// Holds a line's attributes by lower-cased key so lookups ignore case. Each take removes its key,
// so finish can reject whatever no handler took. Keeps a reference to the Line, which must outlive
// it.
class Attrs {
public:
    explicit Attrs(const Line &line) : m_line(line)
    {
        QSet<QString> seen;
        for (const auto &a : line.attrs) {
            const QString k = a.first.toLower();
            // The same key twice in any case, such as Name= and name=, throws.
            if (seen.contains(k))
                throw ParseError{QStringLiteral("atributo \"%1\" repetido").arg(a.first)};
            seen.insert(k);
            m_values.insert(k, a.second);
        }
    }

    bool has(const char *key) const { return m_values.contains(QString::fromLatin1(key).toLower()); }

    std::optional<QString> take(const char *key)
    {
        const QString k = QString::fromLatin1(key).toLower();
        auto it = m_values.find(k);
        if (it == m_values.end())
            return std::nullopt;
        QString v = it.value();
        m_values.erase(it);
        return v;
    }

    QString text(const char *key, const QString &def = QString())
    {
        auto v = take(key);
        return v ? *v : def;
    }

    // A missing key gives the default; a present one must convert fully, so w=10mm throws.
    double number(const char *key, double def)
    {
        auto v = take(key);
        if (!v)
            return def;
        bool ok = false;
        const double d = v->toDouble(&ok);
        if (!ok)
            throw ParseError{QStringLiteral("valor numérico inválido em %1=%2").arg(QLatin1String(key), *v)};
        return d;
    }

    // Accepts yes, true, 1 and sim, or no, false, 0, não and nao, in any case. The default may be
    // -1, so font flags can stay inherited.
    int flag(const char *key, int def)
    {
        auto v = take(key);
        if (!v)
            return def;
        const QString s = v->toLower();
        if (s == QLatin1String("yes") || s == QLatin1String("true") || s == QLatin1String("1")
            || s == QLatin1String("sim"))
            return 1;
        if (s == QLatin1String("no") || s == QLatin1String("false") || s == QLatin1String("0")
            || s == QStringLiteral("não") || s == QLatin1String("nao"))
            return 0;
        throw ParseError{QStringLiteral("valor sim/não inválido em %1=%2").arg(QLatin1String(key), *v)};
    }

    // Maps the default to 1 or 0 so a missing key returns it unchanged.
    bool boolean(const char *key, bool def) { return flag(key, def ? 1 : 0) == 1; }

    // Must run after all of a handler's takes, or keys taken later would be reported as unknown.
    // Leftover keys are sorted so the message is the same on every run.
    void finish() const
    {
        if (!m_values.isEmpty()) {
            QStringList keys = m_values.keys();
            keys.sort();
            throw ParseError{QStringLiteral("atributo desconhecido em \"%1\": %2")
                                 .arg(m_line.keyword, keys.join(QStringLiteral(", ")))};
        }
        if (!m_line.words.isEmpty())
            throw ParseError{QStringLiteral("palavra inesperada em \"%1\": %2")
                                 .arg(m_line.keyword, m_line.words.join(QLatin1Char(' ')))};
    }

private:
    const Line &m_line;
    QHash<QString, QString> m_values;
};

QColor parseColor(const QString &s)
{
    QColor c = QColor::fromString(s);
    if (!c.isValid())
        throw ParseError{QStringLiteral("cor inválida: %1").arg(s)};
    return c;
}

// Only left, center and right are accepted, in any case.
Qt::Alignment parseAlign(const QString &s)
{
    const QString v = s.toLower();
    if (v == QLatin1String("left")) return Qt::AlignLeft;
    if (v == QLatin1String("center")) return Qt::AlignHCenter;
    if (v == QLatin1String("right")) return Qt::AlignRight;
    throw ParseError{QStringLiteral("alinhamento inválido: %1").arg(s)};
}

Qt::Alignment parseVAlign(const QString &s)
{
    const QString v = s.toLower();
    if (v == QLatin1String("top")) return Qt::AlignTop;
    if (v == QLatin1String("center")) return Qt::AlignVCenter;
    if (v == QLatin1String("bottom")) return Qt::AlignBottom;
    throw ParseError{QStringLiteral("alinhamento vertical inválido: %1").arg(s)};
}

// Words split on spaces or commas and are ORed together, while none or no clears what came before.
// For example, "left,bottom" gives 9 (1|8), and "left none top" gives only top (2).
int parseBorders(const QString &s)
{
    int bits = 0;
    const QStringList parts = s.toLower().split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        if (p == QLatin1String("all") || p == QLatin1String("yes")) bits |= BorderAll;
        else if (p == QLatin1String("none") || p == QLatin1String("no")) bits = 0;
        else if (p == QLatin1String("left")) bits |= BorderLeft;
        else if (p == QLatin1String("top")) bits |= BorderTop;
        else if (p == QLatin1String("right")) bits |= BorderRight;
        else if (p == QLatin1String("bottom")) bits |= BorderBottom;
        else throw ParseError{QStringLiteral("borda inválida: %1").arg(p)};
    }
    return bits;
}

// Matched in lower case, so PageOfPages works. An empty or unknown name throws.
CalcKind parseCalc(const QString &s)
{
    static const QHash<QString, CalcKind> kinds = {
        {QStringLiteral("sum"), CalcKind::Sum},         {QStringLiteral("count"), CalcKind::Count},
        {QStringLiteral("avg"), CalcKind::Avg},         {QStringLiteral("min"), CalcKind::Min},
        {QStringLiteral("max"), CalcKind::Max},         {QStringLiteral("pagenumber"), CalcKind::PageNumber},
        {QStringLiteral("pagecount"), CalcKind::PageCount}, {QStringLiteral("pageofpages"), CalcKind::PageOfPages},
        {QStringLiteral("date"), CalcKind::Date},       {QStringLiteral("time"), CalcKind::Time},
        {QStringLiteral("datetime"), CalcKind::DateTime},
    };
    const auto it = kinds.constFind(s.toLower());
    if (it == kinds.constEnd())
        throw ParseError{QStringLiteral("cálculo desconhecido: %1").arg(s)};
    return it.value();
}

BandKind parseBandKind(const QString &s)
{
    static const QHash<QString, BandKind> kinds = {
        {QStringLiteral("title"), BandKind::Title},           {QStringLiteral("pageheader"), BandKind::PageHeader},
        {QStringLiteral("header"), BandKind::Header},         {QStringLiteral("groupheader"), BandKind::GroupHeader},
        {QStringLiteral("detail"), BandKind::Detail},         {QStringLiteral("groupfooter"), BandKind::GroupFooter},
        {QStringLiteral("summary"), BandKind::Summary},       {QStringLiteral("pagefooter"), BandKind::PageFooter},
    };
    const auto it = kinds.constFind(s.toLower());
    if (it == kinds.constEnd())
        throw ParseError{QStringLiteral("tipo de faixa desconhecido: %1").arg(s)};
    return it.value();
}

// Sets *known to tell a table size from one the caller must parse; unknown names return an empty
// size.
QSizeF namedPaper(const QString &name, bool *known)
{
    static const QHash<QString, QSizeF> sizes = {
        {QStringLiteral("a3"), QSizeF(297, 420)},  {QStringLiteral("a4"), QSizeF(210, 297)},
        {QStringLiteral("a5"), QSizeF(148, 210)},  {QStringLiteral("a6"), QSizeF(105, 148)},
        {QStringLiteral("letter"), QSizeF(215.9, 279.4)}, {QStringLiteral("legal"), QSizeF(215.9, 355.6)},
    };
    const auto it = sizes.constFind(name.toLower());
    *known = it != sizes.constEnd();
    return *known ? it.value() : QSizeF();
}

// Builds into the given template and adds image warnings to the caller's list. m_lineNumber tracks
// the line for error reports. With an empty m_stack the parser is at the top level, which acts as
// the body scope.
class Parser {
public:
    Parser(ReportTemplate &t, const QString &baseFolder, QStringList &warnings)
        : m_t(t), m_base(baseFolder), m_warnings(warnings)
    {
    }

    void parse(const QString &text)
    {
        // Physical lines split on LF with a trailing CR dropped, so CRLF files read the same.
        QStringList raw = text.split(QLatin1Char('\n'));
        QString pending;
        int pendingStart = 0;
        for (int i = 0; i < raw.size(); ++i) {
            QString l = raw.at(i);
            if (l.endsWith(QLatin1Char('\r')))
                l.chop(1);
            if (pending.isEmpty())
                pendingStart = i + 1;
            // A backslash at the end joins the next line.
            if (l.endsWith(QLatin1Char('\\'))) {
                // The backslash becomes a space so the joined words stay apart.
                pending += l.left(l.size() - 1) + QLatin1Char(' ');
                continue;
            }
            pending += l;
            m_lineNumber = pendingStart;
            const Line line = tokenize(pending, pendingStart);
            pending.clear();
            // Blank and comment-only lines have no keyword and are skipped.
            if (line.keyword.isEmpty())
                continue;
            handle(line);
        }
        // A file ending in a backslash still has its pending text handled.
        if (!pending.isEmpty()) {
            m_lineNumber = pendingStart;
            handle(tokenize(pending, pendingStart));
        }
        // An unclosed block is reported at the line that opened it.
        if (!m_stack.isEmpty()) {
            m_lineNumber = m_stack.last().line;
            throw ParseError{QStringLiteral("falta \"end\" para fechar este bloco")};
        }
        // The body is checked last, after all blocks are closed.
        finishScope(m_t.body, true);
    }

    int lineNumber() const { return m_lineNumber; }

private:
    enum class Ctx { Band, Region, Sub };
    struct Frame {
        Ctx ctx;
        ReportBand *band = nullptr;
        ReportElement *element = nullptr; // region or sub-report
        ReportScope *scope = nullptr;     // for Sub
        int line = 0;
    };

    // Throws when 16 frames are already open, before adding another.
    void push(const Frame &f)
    {
        if (m_stack.size() >= kMaxDepth)
            throw ParseError{QStringLiteral("blocos aninhados demais (no máximo %1)").arg(kMaxDepth)};
        m_stack.append(f);
    }

    // The innermost open sub-report's scope, or the body when none is open; new bands are added
    // there.
    ReportScope &currentScope()
    {
        for (int i = m_stack.size() - 1; i >= 0; --i)
            if (m_stack.at(i).ctx == Ctx::Sub)
                return *m_stack.at(i).scope;
        return m_t.body;
    }

    // True if any open frame is a sub-report, even with a band or region open inside it.
    bool inSub() const
    {
        for (const Frame &f : m_stack)
            if (f.ctx == Ctx::Sub)
                return true;
        return false;
    }

    // Dispatches by the innermost frame. At the top or in a sub-report only bands are allowed,
    // plus report, page and font at the top. Inside a band or region only elements are allowed, so
    // a new band cannot start until the previous one is closed with end.
    void handle(const Line &line)
    {
        const QString kw = line.keyword.toLower();
        const Ctx ctx = m_stack.isEmpty() ? Ctx::Sub : m_stack.last().ctx; // top level behaves like a scope
        const bool top = m_stack.isEmpty();

        if (kw == QLatin1String("end")) {
            if (top)
                throw ParseError{QStringLiteral("\"end\" sem bloco aberto")};
            Attrs(line).finish();
            const Frame f = m_stack.takeLast();
            // Closing a sub-report checks its scope at once, so its grouping error reports the
            // line of that end.
            if (f.ctx == Ctx::Sub)
                finishScope(*f.scope, false);
            return;
        }
        if (ctx == Ctx::Sub) {
            if (kw == QLatin1String("band"))
                return parseBand(line);
            if (top && kw == QLatin1String("report"))
                return parseReport(line);
            if (top && kw == QLatin1String("page"))
                return parsePage(line);
            if (top && kw == QLatin1String("font")) {
                Attrs a(line);
                m_t.font = parseFont(a, ReportFont());
                a.finish();
                return;
            }
            throw ParseError{top ? QStringLiteral("palavra-chave inesperada fora de uma faixa: %1").arg(line.keyword)
                                 : QStringLiteral("dentro de um sub-relatório só cabem faixas: %1").arg(line.keyword)};
        }
        // inside a band or a region
        parseElement(line, ctx);
    }

    void parseReport(const Line &line)
    {
        Attrs a(line);
        // A missing name= keeps the default set by readText, and a missing title= keeps the
        // current title.
        m_t.name = a.text("name", m_t.name);
        m_t.title = a.text("title", m_t.title);
        // Only version 1 is accepted; leaving version out is allowed.
        if (auto v = a.take("version"); v && *v != QLatin1String("1"))
            throw ParseError{QStringLiteral("versão de modelo não suportada: %1").arg(*v)};
        a.finish();
    }

    void parsePage(const Line &line)
    {
        Attrs a(line);
        PageSetup &p = m_t.page;
        // Named sizes come from the table. Anything else must be W x H in mm with x, X or ×, such
        // as 150x100. A side that is zero, unparsable or over 1200 mm throws.
        if (auto size = a.take("size")) {
            bool known = false;
            QSizeF s = namedPaper(*size, &known);
            if (!known) {
                static const QRegularExpression custom(QStringLiteral("^\\s*([0-9.]+)\\s*[xX×]\\s*([0-9.]+)\\s*$"));
                const auto m = custom.match(*size);
                bool okW = false, okH = false;
                if (m.hasMatch())
                    s = QSizeF(m.captured(1).toDouble(&okW), m.captured(2).toDouble(&okH));
                if (!okW || !okH || s.width() <= 0 || s.height() <= 0)
                    throw ParseError{QStringLiteral("tamanho de papel inválido: %1").arg(*size)};
                if (s.width() > kMaxPageSide || s.height() > kMaxPageSide)
                    throw ParseError{QStringLiteral("tamanho de papel grande demais: %1 (no máximo %2 mm de lado)")
                                         .arg(*size).arg(kMaxPageSide)};
            }
            p.size = s;
            p.sizeName = *size;
            // A table size is always stored portrait; a custom one counts as landscape when wider
            // than tall, as 150x100 does.
            p.landscape = false;
            if (!known)
                p.landscape = s.width() > s.height();
        }
        if (auto o = a.take("orientation")) {
            const QString v = o->toLower();
            if (v == QLatin1String("landscape"))
                p.landscape = true;
            else if (v == QLatin1String("portrait"))
                p.landscape = false;
            else
                throw ParseError{QStringLiteral("orientação inválida: %1").arg(*o)};
            // Re-sorts the sides to match the orientation, even without size=. For example, a4
            // with landscape becomes 297x210, and the default 102x76 with portrait becomes 76x102.
            const double lo = qMin(p.size.width(), p.size.height()), hi = qMax(p.size.width(), p.size.height());
            p.size = p.landscape ? QSizeF(hi, lo) : QSizeF(lo, hi);
        }
        // margins= sets all four sides, then left=, top=, right= and bottom= override single
        // sides. A negative margins= value leaves the margins unchanged.
        const double all = a.number("margins", -1);
        if (all >= 0)
            p.margins = QMarginsF(all, all, all, all);
        p.margins.setLeft(a.number("left", p.margins.left()));
        p.margins.setTop(a.number("top", p.margins.top()));
        p.margins.setRight(a.number("right", p.margins.right()));
        p.margins.setBottom(a.number("bottom", p.margins.bottom()));
        a.finish();
        // Margins must leave a positive area; 102 mm wide with left 50 and right 52 throws.
        if (p.margins.left() + p.margins.right() >= p.size.width()
            || p.margins.top() + p.margins.bottom() >= p.size.height())
            throw ParseError{QStringLiteral("margens maiores que a página")};
    }

    // Starts from the given font, so omitted keys keep their inherited values. family= wins over
    // font= when both appear. Size must be 0 to 400, where 0 means inherit.
    ReportFont parseFont(Attrs &a, ReportFont f)
    {
        if (auto fam = a.take("font"))
            f.family = *fam;
        if (auto fam = a.take("family"))
            f.family = *fam;
        f.size = a.number("size", f.size);
        if (f.size < 0 || f.size > 400)
            throw ParseError{QStringLiteral("tamanho de fonte inválido")};
        f.bold = a.flag("bold", f.bold);
        f.italic = a.flag("italic", f.italic);
        f.underline = a.flag("underline", f.underline);
        return f;
    }

    void parseBand(const Line &line)
    {
        // Needs exactly one bare word, the band kind. It is cleared before Attrs so that finish
        // does not reject it.
        if (line.words.size() != 1)
            throw ParseError{QStringLiteral("\"band\" precisa do tipo da faixa (title, pageHeader, header, "
                                            "groupHeader, detail, groupFooter, summary, pageFooter)")};
        ReportScope &scope = currentScope();
        const bool sub = inSub();
        auto band = std::make_unique<ReportBand>();
        band->kind = parseBandKind(line.words.first());
        band->sourceLine = line.number;
        Line rest = line;
        rest.words.clear();
        Attrs a(rest);
        band->name = a.text("name");
        band->height = a.number("height", 0);
        if (band->height < 0)
            throw ParseError{QStringLiteral("altura negativa")};
        band->visible = a.boolean("visible", true);
        // field=, pipeline=, newPage= and firstPage= are taken only for the kinds that use them;
        // on any other kind they stay in Attrs and finish rejects them as unknown.
        if (band->kind == BandKind::GroupHeader || band->kind == BandKind::GroupFooter) {
            band->groupField = a.text("field");
            if (band->groupField.isEmpty())
                throw ParseError{QStringLiteral("faixa de grupo sem field=")};
        }
        if (band->kind == BandKind::Detail) {
            band->pipeline = a.text("pipeline");
            // In a sub-report the detail band's rows come from the subreport element's pipeline.
            if (sub && !band->pipeline.isEmpty())
                throw ParseError{QStringLiteral("no sub-relatório a fonte de dados vai em \"subreport pipeline=\"")};
        }
        if (band->kind == BandKind::Detail || band->kind == BandKind::GroupHeader || band->kind == BandKind::Summary)
            band->newPage = a.boolean("newPage", false);
        if (band->kind == BandKind::PageHeader)
            band->firstPage = a.boolean("firstPage", true);
        a.finish();

        if (sub && (band->kind == BandKind::PageHeader || band->kind == BandKind::PageFooter))
            throw ParseError{QStringLiteral("sub-relatório não tem cabeçalho nem rodapé de página; use \"band header\"")};
        // One band per kind in each scope, except group bands, which must instead differ in field,
        // ignoring case.
        for (const auto &b : scope.bands) {
            if (b->kind != band->kind)
                continue;
            if (b->kind == BandKind::GroupHeader || b->kind == BandKind::GroupFooter) {
                if (b->groupField.compare(band->groupField, Qt::CaseInsensitive) == 0)
                    throw ParseError{QStringLiteral("faixa de grupo repetida para %1").arg(band->groupField)};
            } else {
                throw ParseError{QStringLiteral("faixa \"%1\" repetida").arg(line.words.first())};
            }
        }
        // Group fields are recorded in the order their first group band appears.
        if (!band->groupField.isEmpty() && !scope.groups.contains(band->groupField, Qt::CaseInsensitive))
            scope.groups.append(band->groupField);
        // The top-level detail band's pipeline, possibly empty, becomes the body's pipeline.
        if (band->kind == BandKind::Detail && !sub)
            scope.pipeline = band->pipeline;
        checkName(band->name);
        // Only top-level bands get an index, equal to their position in body.bands, which is what
        // bandAt looks up.
        if (!sub)
            band->index = int(scope.bands.size());
        // The frame is pushed before ownership moves into the scope; the raw pointer stays valid
        // because the band object itself does not move.
        push(Frame{Ctx::Band, band.get(), nullptr, nullptr, line.number});
        scope.bands.push_back(std::move(band));
    }

    // Names are unique across the whole template, for bands and elements together and ignoring
    // case.
    void checkName(const QString &name)
    {
        if (name.isEmpty())
            return;
        const QString k = name.toLower();
        if (m_names.contains(k))
            throw ParseError{QStringLiteral("nome repetido: %1").arg(name)};
        m_names.insert(k);
    }

    // Elements go into the innermost region when one is open, otherwise straight into the band.
    ReportElement *containerOwner() const { return m_stack.last().ctx == Ctx::Region ? m_stack.last().element : nullptr; }

    ReportBand *currentBand() const
    {
        for (int i = m_stack.size() - 1; i >= 0; --i)
            if (m_stack.at(i).ctx == Ctx::Band)
                return m_stack.at(i).band;
        return nullptr;
    }

    void parseElement(const Line &line, Ctx ctx)
    {
        static const QHash<QString, ElementKind> kinds = {
            {QStringLiteral("text"), ElementKind::Text},       {QStringLiteral("field"), ElementKind::Field},
            {QStringLiteral("var"), ElementKind::Variable},    {QStringLiteral("line"), ElementKind::Line},
            {QStringLiteral("box"), ElementKind::Box},         {QStringLiteral("image"), ElementKind::Image},
            {QStringLiteral("barcode"), ElementKind::Barcode}, {QStringLiteral("region"), ElementKind::Region},
            {QStringLiteral("subreport"), ElementKind::SubReport},
        };
        const auto kit = kinds.constFind(line.keyword.toLower());
        if (kit == kinds.constEnd())
            throw ParseError{QStringLiteral("elemento desconhecido: %1").arg(line.keyword)};
        auto e = std::make_unique<ReportElement>();
        e->kind = kit.value();
        e->sourceLine = line.number;
        ReportBand *band = currentBand();
        Attrs a(line);
        e->name = a.text("name");
        e->visible = a.boolean("visible", true);
        // Position defaults to 0; every kind except line and subreport needs positive w and h.
        const double x = a.number("x", 0), y = a.number("y", 0);
        const double w = a.number("w", 0), h = a.number("h", 0);
        e->geometry = QRectF(x, y, w, h);
        const bool needsSize = e->kind != ElementKind::Line && e->kind != ElementKind::SubReport;
        if (needsSize && (w <= 0 || h <= 0))
            throw ParseError{QStringLiteral("%1 precisa de w= e h= positivos").arg(line.keyword)};
        // pen, color and fill are read for every kind. fill is read here, before parseTextual,
        // whose padding default depends on it.
        e->pen = a.number("pen", e->pen);
        if (auto c = a.take("color"))
            e->color = parseColor(*c);
        if (auto c = a.take("fill"))
            e->fill = parseColor(*c);

        switch (e->kind) {
        case ElementKind::Text:
        case ElementKind::Field:
        case ElementKind::Variable:
            parseTextual(*e, a);
            break;
        case ElementKind::Line:
            break;
        case ElementKind::Box:
            break;
        case ElementKind::Image:
            e->file = a.text("file");
            e->field = a.text("field");
            e->pipeline = a.text("pipeline");
            e->keepAspect = a.boolean("keepAspect", true);
            // Exactly one of file= and field= is required: both or neither throws.
            if (e->file.isEmpty() == e->field.isEmpty())
                throw ParseError{QStringLiteral("image precisa de file= ou de field=")};
            if (!e->file.isEmpty())
                loadImage(*e);
            break;
        case ElementKind::Barcode: {
            e->field = a.text("field");
            e->pipeline = a.text("pipeline");
            e->text = a.text("text");
            const QString type = a.text("type", QStringLiteral("code128"));
            // The type defaults to code128, and a negative symbology means the type name is
            // unknown.
            e->symbology = barcodeSymbology(type);
            if (e->symbology < 0)
                throw ParseError{QStringLiteral("tipo de código de barras desconhecido: %1").arg(type)};
            e->showText = a.boolean("showText", true);
            e->font = parseFont(a, e->font);
            // Exactly one of field= and text= is required.
            if (e->field.isEmpty() == e->text.isEmpty())
                throw ParseError{QStringLiteral("barcode precisa de field= ou de text=")};
            break;
        }
        case ElementKind::Region:
            // A region's border= is yes or no and sets all four sides at once.
            e->borders = a.boolean("border", false) ? BorderAll : 0;
            break;
        case ElementKind::SubReport:
            // A sub-report must sit directly in a band, not inside a region.
            if (ctx != Ctx::Band)
                throw ParseError{QStringLiteral("sub-relatório só pode ficar direto numa faixa")};
            e->sub = std::make_unique<ReportScope>();
            e->sub->pipeline = a.text("pipeline");
            if (e->sub->pipeline.isEmpty())
                throw ParseError{QStringLiteral("subreport precisa de pipeline=")};
            e->sub->masterField = a.text("masterField");
            e->sub->detailField = a.text("detailField");
            // masterField= and detailField= must be given together or not at all.
            if (e->sub->masterField.isEmpty() != e->sub->detailField.isEmpty())
                throw ParseError{QStringLiteral("masterField= e detailField= vão juntos")};
            e->sub->printWhenEmpty = a.boolean("printWhenEmpty", false);
            break;
        }
        // finish runs before checkName, so unknown attributes are reported before a repeated name.
        a.finish();
        checkName(e->name);

        ReportElement *raw = e.get();
        if (ReportElement *owner = containerOwner())
            owner->children.push_back(std::move(e));
        else
            band->elements.push_back(std::move(e));

        // Regions and sub-reports open blocks that need end. Their frames carry the band so nested
        // elements still find it.
        if (raw->kind == ElementKind::Region)
            push(Frame{Ctx::Region, band, raw, nullptr, line.number});
        else if (raw->kind == ElementKind::SubReport)
            push(Frame{Ctx::Sub, band, raw, raw->sub.get(), line.number});
    }

    void parseTextual(ReportElement &e, Attrs &a)
    {
        e.font = parseFont(a, e.font);
        if (auto v = a.take("align"))
            e.align = parseAlign(*v);
        if (auto v = a.take("valign"))
            e.valign = parseVAlign(*v);
        e.wordWrap = a.boolean("wrap", false);
        e.stretch = a.boolean("stretch", false);
        e.shrink = a.boolean("shrink", false);
        // stretch forces wrapping, whatever wrap= says.
        if (e.stretch)
            e.wordWrap = true;
        if (auto v = a.take("border"))
            e.borders = parseBorders(*v);
        // Padding defaults to 0.8 mm with borders or fill and 0 otherwise, which is why border= is
        // read just before.
        e.padding = a.number("padding", (e.borders || e.fill.isValid()) ? 0.8 : 0.0);
        e.format = a.text("format");
        e.caption = a.text("caption");
        e.blankWhenZero = a.boolean("blankWhenZero", false);
        if (auto m = a.take("map")) {
            // map= holds value=text pairs separated by ';'. Each pair splits at its first '=' and
            // is trimmed, so A=Ativo;I=Inativo gives two pairs and the text part may itself
            // contain '='.
            for (const QString &pair : m->split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const int eq = pair.indexOf(QLatin1Char('='));
                if (eq < 0)
                    throw ParseError{QStringLiteral("map= espera pares valor=texto separados por ;")};
                e.valueMap.append({pair.left(eq).trimmed(), pair.mid(eq + 1).trimmed()});
            }
        }
        if (e.kind == ElementKind::Text) {
            e.text = a.text("text");
        } else if (e.kind == ElementKind::Field) {
            e.field = a.text("field");
            e.pipeline = a.text("pipeline");
            if (e.field.isEmpty())
                throw ParseError{QStringLiteral("field precisa de field=")};
        } else {
            // calc= is required: an empty or unknown name throws.
            e.calc = parseCalc(a.text("calc"));
            e.field = a.text("field");
            e.pipeline = a.text("pipeline");
            if (!e.pipeline.isEmpty())
                throw ParseError{QStringLiteral("var soma os registros da própria faixa; pipeline= não se aplica")};
            const bool aggregate = e.calc == CalcKind::Sum || e.calc == CalcKind::Avg || e.calc == CalcKind::Min
                || e.calc == CalcKind::Max;
            // Count, page and date calcs need no field; sum, avg, min and max do.
            if (aggregate && e.field.isEmpty())
                throw ParseError{QStringLiteral("var com soma, média, mínimo ou máximo precisa de field=")};
            // The reset default follows the band: group bands reset per group, page header and
            // footer per page, and all other bands per report. In group bands the group defaults
            // to the band's field.
            ReportBand *band = currentBand();
            const bool groupBand = band->kind == BandKind::GroupHeader || band->kind == BandKind::GroupFooter;
            ResetScope def = ResetScope::Report;
            if (groupBand)
                def = ResetScope::Group;
            else if (band->kind == BandKind::PageFooter || band->kind == BandKind::PageHeader)
                def = ResetScope::Page;
            e.reset = def;
            if (auto r = a.take("reset")) {
                const QString v = r->toLower();
                if (v == QLatin1String("report")) e.reset = ResetScope::Report;
                else if (v == QLatin1String("page")) e.reset = ResetScope::Page;
                else if (v == QLatin1String("group")) e.reset = ResetScope::Group;
                else throw ParseError{QStringLiteral("reset inválido: %1").arg(*r)};
            }
            e.resetGroup = a.text("group", groupBand ? band->groupField : QString());
            // reset=group in a band that is not a group band needs group=.
            if (e.reset == ResetScope::Group && e.resetGroup.isEmpty())
                throw ParseError{QStringLiteral("reset=group fora de faixa de grupo precisa de group=")};
        }
    }

    void loadImage(ReportElement &e)
    {
        // Relative paths resolve against the template's folder.
        const QString path = QFileInfo(e.file).isAbsolute() ? e.file : m_base + QLatin1Char('/') + e.file;
        // a regular file of a sane size and pixel count, or a warning and no image
        const QFileInfo info(path);
        // Each problem adds a warning and leaves the image empty, and parsing continues.
        if (!info.exists()) {
            m_warnings.append(QStringLiteral("Imagem não encontrada: %1").arg(path));
            return;
        }
        QImageReader reader(path);
        // Only the header size is read first. A path that is not a regular file, or a file over 16
        // MiB, gets an invalid size and is refused without decoding. The pixel count is multiplied
        // in 64 bits.
        const QSize size = info.isFile() && info.size() <= kMaxImageBytes ? reader.size() : QSize();
        QImage img;
        if (!size.isValid() || qint64(size.width()) * size.height() > kMaxImagePixels || !reader.read(&img)) {
            m_warnings.append(QStringLiteral("Imagem inválida ou grande demais: %1").arg(path));
            return;
        }
        e.image = img;
    }

    void finishScope(ReportScope &scope, bool top)
    {
        // Groups need a detail band to run over.
        if (!scope.groups.isEmpty() && !scope.band(BandKind::Detail))
            throw ParseError{QStringLiteral("grupos sem faixa detail")};
        Q_UNUSED(top);
    }

    ReportTemplate &m_t;
    QString m_base;
    QStringList &m_warnings;
    QList<Frame> m_stack;
    QSet<QString> m_names;
    int m_lineNumber = 0;
};

} // namespace

std::unique_ptr<ReportTemplate> TemplateReader::readFile(const QString &path)
{
    // Warnings are cleared only here; readText adds to the list without clearing it.
    m_error.clear();
    m_errorLine = 0;
    m_warnings.clear();
    QFile f(path);
    const QFileInfo info(path);
    if (!info.exists()) {
        m_error = QStringLiteral("Modelo de relatório não encontrado:\r%1").arg(path);
        return nullptr;
    }
    // a regular file of a sane size: a FIFO would block, a device never end
    if (!info.isFile()) {
        m_error = QStringLiteral("Modelo de relatório inválido:\r%1\rnão é um arquivo comum").arg(path);
        return nullptr;
    }
    // The size is checked before opening and again after reading one byte past the limit, since
    // the file may have grown in between.
    if (info.size() > kMaxTemplateBytes) {
        m_error = QStringLiteral("Modelo de relatório inválido:\r%1\rarquivo maior que %2 KB")
                      .arg(path).arg(kMaxTemplateBytes / 1024);
        return nullptr;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Não foi possível ler o modelo de relatório:\r%1\r%2").arg(path, f.errorString());
        return nullptr;
    }
    const QByteArray data = f.read(kMaxTemplateBytes + 1);
    if (data.size() > kMaxTemplateBytes) {
        m_error = QStringLiteral("Modelo de relatório inválido:\r%1\rarquivo maior que %2 KB")
                      .arg(path).arg(kMaxTemplateBytes / 1024);
        return nullptr;
    }
    // The default name is the file name without its last extension: MotivoRejeicao.rtm gives
    // MotivoRejeicao.
    auto t = readText(QString::fromUtf8(data), info.absolutePath(), info.completeBaseName());
    if (!t) {
        // readText left only the bare parse message in m_error. It is wrapped here with the path
        // and line, using \r as the line break.
        m_error = QStringLiteral("Modelo de relatório inválido:\r%1\rLinha %2: %3").arg(path).arg(m_errorLine).arg(m_error);
        return nullptr;
    }
    t->filePath = path;
    return t;
}

std::unique_ptr<ReportTemplate> TemplateReader::readText(const QString &text, const QString &baseFolder,
                                                         const QString &defaultName)
{
    m_error.clear();
    m_errorLine = 0;
    auto t = std::make_unique<ReportTemplate>();
    t->name = defaultName;
    Parser parser(*t, baseFolder, m_warnings);
    try {
        parser.parse(text);
    } catch (const ParseError &e) {
        m_error = e.message;
        m_errorLine = parser.lineNumber();
        return nullptr;
    }
    // filePath stays empty here; only readFile sets it.
    return t;
}
