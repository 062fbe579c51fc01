/*
 * Reads a laboratory analyser's XML result file into an ArquivoAnalisador: the root attributes,
 * then samples, each with its exams. leArquivoAnalisador reads the file under a size cap and hands
 * the bytes to leConteudoAnalisador, which runs interpreta. Every refusal is thrown inside as
 * Recusa and comes back as a LeituraAnalisador with erro set, logged under the import category.
 * The accepted shape is strict: only the three known elements at depths 1 to 3, only listed
 * attributes within their lengths, and no DTD, entities or stray text. Time, depth and count
 * limits also apply. Helpers split a sample ID into a unit code and a bag number and read a
 * routine date.
 */
#include "ArquivoAnalisador.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QXmlStreamReader>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcImport, "cruorix.import")

// The attributes an element may carry, with the longest value each may hold.
struct Atributo {
    const char *nome;
    int maximo;
    bool obrigatorio;
};

const QList<Atributo> &atributosRaiz()
{
    static const QList<Atributo> a = {{"versao", 5, true},       {"Rotina", 10, false},     {"Area", 4, false},
                                      {"Responsavel", 16, false}, {"DataHoraLib", 19, false}, {"Pedido", 6, false}};
    return a;
}
const QList<Atributo> &atributosAmostra()
{
    static const QList<Atributo> a = {{"ID", 10, true}, {"Situacao", 3, false}, {"PAC", 22, false}};
    return a;
}
const QList<Atributo> &atributosExame()
{
    static const QList<Atributo> a = {{"ID", 30, true},   {"Resultado", 60, false}, {"Interpretacao", 60, false},
                                      {"Leitura", 20, false}, {"Corte", 20, false},     {"RDAR", 3, false}};
    return a;
}

const QString kRaiz = QStringLiteral("ResultadoAnalisador");
const QString kAmostra = QStringLiteral("Amostra");
const QString kExame = QStringLiteral("Exame");

// Thrown only inside this file and caught in leConteudoAnalisador, which turns its reason into the
// refusal text.
class Recusa {
public:
    explicit Recusa(QString motivo) : motivo(std::move(motivo)) {}
    QString motivo;
};

// Reads the attributes of the current element against its list: an unknown one, a
// missing required one or a value too long refuses the file.
QHash<QString, QString> leAtributos(const QXmlStreamReader &xml, const QList<Atributo> &lista)
{
    QHash<QString, QString> valores;
    const QString elemento = xml.qualifiedName().toString();
    const auto linha = xml.lineNumber();
    for (const QXmlStreamAttribute &a : xml.attributes()) {
        const QString nome = a.qualifiedName().toString();
        const Atributo *def = nullptr;
        // Each attribute is matched by its exact qualified name. With namespace processing off, a
        // prefixed name such as x:ID is unknown.
        for (const Atributo &d : lista)
            if (nome == QLatin1String(d.nome))
                def = &d;
        if (!def)
            throw Recusa(QStringLiteral("Atributo desconhecido %1 em <%2> na linha %3.").arg(nome, elemento).arg(linha));
        const QString valor = a.value().toString();
        // Length check: for example, an Amostra ID of 11 characters passes the limit of 10 and
        // refuses the file.
        if (valor.size() > def->maximo)
            throw Recusa(QStringLiteral("O atributo %1 de <%2> passa de %3 caracteres na linha %4.")
                             .arg(nome, elemento)
                             .arg(def->maximo)
                             .arg(linha));
        valores.insert(nome, valor);
    }
    // A required attribute that is absent or only blanks counts as missing.
    for (const Atributo &d : lista)
        if (d.obrigatorio && valores.value(QLatin1String(d.nome)).trimmed().isEmpty())
            throw Recusa(QStringLiteral("Falta o atributo %1 em <%2> na linha %3.")
                             .arg(QLatin1String(d.nome), elemento)
                             .arg(linha));
    return valores;
}

ArquivoAnalisador interpreta(const QByteArray &conteudo, const LimitesArquivoAnalisador &limites)
{
    // Content of only whitespace counts as empty.
    if (conteudo.trimmed().isEmpty())
        throw Recusa(QStringLiteral("O arquivo está vazio."));
    QElapsedTimer relogio;
    relogio.start();
    QXmlStreamReader xml(conteudo);
    xml.setNamespaceProcessing(false);
    ArquivoAnalisador arquivo;
    bool temRaiz = false;
    int profundidade = 0;
    while (!xml.atEnd()) {
        // Checked before every token, so a slow document stops within one token of the time limit.
        if (relogio.elapsed() > limites.milissegundosMaximos)
            throw Recusa(QStringLiteral("A leitura passou do tempo máximo de %1 ms.").arg(limites.milissegundosMaximos));
        const QXmlStreamReader::TokenType token = xml.readNext();
        switch (token) {
        case QXmlStreamReader::DTD:
            // A DOCTYPE is refused, and so is any entity reference the reader leaves unresolved.
            throw Recusa(QStringLiteral("Declarações DOCTYPE não são aceitas (linha %1).").arg(xml.lineNumber()));
        case QXmlStreamReader::EntityReference:
            throw Recusa(QStringLiteral("Referências a entidades não são aceitas (linha %1).").arg(xml.lineNumber()));
        case QXmlStreamReader::StartElement: {
            // Depth counts open elements: the root is 1, Amostra 2 and Exame 3. The limit is
            // checked before the element is used.
            ++profundidade;
            if (profundidade > limites.profundidadeMaxima)
                throw Recusa(QStringLiteral("Elementos aninhados além de %1 níveis (linha %2).")
                                 .arg(limites.profundidadeMaxima)
                                 .arg(xml.lineNumber()));
            const QString nome = xml.qualifiedName().toString();
            const int linha = int(xml.lineNumber());
            if (profundidade == 1 && nome == kRaiz) {
                const auto a = leAtributos(xml, atributosRaiz());
                // Only versao "1" after trimming is accepted; the other root attributes are kept
                // as read, and are blank when absent.
                if (a.value(QStringLiteral("versao")).trimmed() != QLatin1String("1"))
                    throw Recusa(QStringLiteral("Versão do arquivo não suportada: %1.").arg(a.value(QStringLiteral("versao"))));
                arquivo.rotina = a.value(QStringLiteral("Rotina"));
                arquivo.area = a.value(QStringLiteral("Area"));
                arquivo.responsavel = a.value(QStringLiteral("Responsavel"));
                arquivo.dataHoraLib = a.value(QStringLiteral("DataHoraLib"));
                arquivo.pedido = a.value(QStringLiteral("Pedido"));
                temRaiz = true;
            } else if (profundidade == 2 && nome == kAmostra) {
                // The count is checked before the sample is added, so exactly amostrasMaximas
                // samples still pass.
                if (arquivo.amostras.size() >= limites.amostrasMaximas)
                    throw Recusa(QStringLiteral("O arquivo passa de %1 amostras.").arg(limites.amostrasMaximas));
                const auto a = leAtributos(xml, atributosAmostra());
                AmostraAnalisador s;
                // IDs are trimmed; the other values are kept as written.
                s.id = a.value(QStringLiteral("ID")).trimmed();
                s.situacao = a.value(QStringLiteral("Situacao"));
                s.pac = a.value(QStringLiteral("PAC"));
                s.linha = linha;
                arquivo.amostras.append(s);
            } else if (profundidade == 3 && nome == kExame) {
                // An Exame at depth 3 always sits inside an Amostra, since any other element at
                // depth 1 or 2 was refused. last() is therefore that sample.
                AmostraAnalisador &s = arquivo.amostras.last();
                if (s.exames.size() >= limites.examesPorAmostra)
                    throw Recusa(QStringLiteral("A amostra da linha %1 passa de %2 exames.")
                                     .arg(s.linha)
                                     .arg(limites.examesPorAmostra));
                const auto a = leAtributos(xml, atributosExame());
                ExameAnalisador e;
                e.id = a.value(QStringLiteral("ID")).trimmed();
                e.resultado = a.value(QStringLiteral("Resultado"));
                e.interpretacao = a.value(QStringLiteral("Interpretacao"));
                e.leitura = a.value(QStringLiteral("Leitura"));
                e.corte = a.value(QStringLiteral("Corte"));
                e.rdar = a.value(QStringLiteral("RDAR"));
                e.linha = linha;
                s.exames.append(e);
            } else {
                // Any other element, or a known one at the wrong depth, is refused; Exame directly
                // under the root is an example.
                throw Recusa(QStringLiteral("Elemento inesperado <%1> na linha %2.").arg(nome).arg(linha));
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --profundidade;
            break;
        case QXmlStreamReader::Characters:
            // Whitespace between elements is allowed; any other text refuses the file.
            if (!xml.isWhitespace())
                throw Recusa(QStringLiteral("Texto fora de lugar na linha %1.").arg(xml.lineNumber()));
            break;
        default: // the XML declaration, comments, processing instructions
            break;
        }
    }
    // Reader errors end the loop through atEnd and are reported here with the reader's position.
    if (xml.hasError())
        throw Recusa(QStringLiteral("XML malformado na linha %1, coluna %2.").arg(xml.lineNumber()).arg(xml.columnNumber()));
    // A file of only a declaration or comments parses but has no root, so it is refused.
    if (!temRaiz)
        throw Recusa(QStringLiteral("O arquivo não tem o elemento <%1>.").arg(kRaiz));
    return arquivo;
}

LeituraAnalisador recusa(const QString &nome, const QString &motivo)
{
    qCWarning(lcImport) << "analyser file refused:" << nome << motivo;
    LeituraAnalisador r;
    // The reason follows the prefix after a carriage return.
    r.erro = prefixoRecusaAnalisador(nome) + QStringLiteral("\r") + motivo;
    return r;
}

// Rounds up: 1025 bytes gives 2 KB, and 1024 gives 1.
QString tamanhoEmKB(qint64 bytes) { return QString::number((bytes + 1023) / 1024); }

} // namespace

QString prefixoRecusaAnalisador(const QString &nome)
{
    return QStringLiteral("Arquivo do analisador recusado: ") + nome;
}

LeituraAnalisador leConteudoAnalisador(const QByteArray &conteudo, const QString &nome,
                                       const LimitesArquivoAnalisador &limites)
{
    // The size cap is applied before parsing, also for content that did not come through
    // leArquivoAnalisador.
    if (conteudo.size() > limites.tamanhoMaximo)
        return recusa(nome, QStringLiteral("O arquivo passa do tamanho máximo de %1 KB.").arg(tamanhoEmKB(limites.tamanhoMaximo)));
    try {
        LeituraAnalisador r;
        r.arquivo = interpreta(conteudo, limites);
        r.ok = true;
        return r;
    } catch (const Recusa &e) {
        return recusa(nome, e.motivo);
    }
}

LeituraAnalisador leArquivoAnalisador(const QString &caminho, const LimitesArquivoAnalisador &limites)
{
    // Messages use the bare file name, or the whole path when it has none, e.g. a path ending in a
    // slash.
    const QString nome = QFileInfo(caminho).fileName().isEmpty() ? caminho : QFileInfo(caminho).fileName();
    // opened without blocking (a FIFO would wait for a writer), then checked on the open handle
    const QByteArray local = caminho.toLocal8Bit();
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return recusa(nome, QStringLiteral("O arquivo não pôde ser aberto."));
    struct stat st {};
    // The type is checked on the open descriptor, so directories, devices and FIFOs are refused as
    // not regular files.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return recusa(nome, QStringLiteral("Não é um arquivo comum."));
    }
    // The declared size is checked before reading, and the reserve below is then bounded by the
    // same cap.
    if (st.st_size > limites.tamanhoMaximo) {
        ::close(fd);
        return recusa(nome, QStringLiteral("O arquivo passa do tamanho máximo de %1 KB.").arg(tamanhoEmKB(limites.tamanhoMaximo)));
    }
    QByteArray conteudo;
    conteudo.reserve(int(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A read interrupted by a signal is retried.
            if (errno == EINTR)
                continue;
            ::close(fd);
            return recusa(nome, QStringLiteral("O arquivo não pôde ser lido."));
        }
        if (n == 0)
            break;
        conteudo.append(buf, int(n));
        if (conteudo.size() > limites.tamanhoMaximo) { // grew while being read
            ::close(fd);
            return recusa(nome, QStringLiteral("O arquivo passa do tamanho máximo de %1 KB.").arg(tamanhoEmKB(limites.tamanhoMaximo)));
        }
    }
    ::close(fd);
    return leConteudoAnalisador(conteudo, nome, limites);
}

// The unit code is the first three characters of a sample ID, e.g. "AB1" from "AB1000123".
QString codigoUnidadeAmostra(const QString &id) { return id.left(3); }

bool numeroBolsaAmostra(const QString &id, int *nBolsa)
{
    const QString resto = id.mid(3);
    // The rest after the unit code must be 1 to 9 ASCII digits, which always fits an int, and
    // above zero. "ABC000123" gives 123, while "ABC000" is refused.
    if (resto.isEmpty() || resto.size() > 9)
        return false;
    for (const QChar c : resto)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const int n = resto.toInt();
    if (n <= 0)
        return false;
    if (nBolsa)
        *nBolsa = n;
    return true;
}

bool codigoUnidadeValido(const QString &codigo)
{
    // The code must be exactly three ASCII letters or digits; an accented letter fails the
    // below-128 test.
    if (codigo.size() != 3)
        return false;
    for (const QChar c : codigo)
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return false;
    return true;
}

QDate dataRotina(const QString &texto)
{
    const QString t = texto.trimmed();
    // Day-first dd/MM/yyyy is tried first, then ISO; when neither fits, the QDate returned is
    // invalid.
    QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    return d;
}
