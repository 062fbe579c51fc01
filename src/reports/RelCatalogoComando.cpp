/*
 * Runs catalogue reports from a name and name=value parameters, without the report window. prepara
 * resolves the name in any case through nomeCanonico, reads each filter through Leitor, which
 * keeps only the first bad parameter in the caller's erro, and returns false before anything is
 * opened when a parameter is wrong. On success it creates the report's data object, keeps it in
 * d->dados so it stays alive until the next successful prepara or the command's end, and fills the
 * request from that object's abre. Printed names of patients, hospitals, agreements and agencies
 * are looked up on DM->Transacao2.
 */
#include "RelCatalogoComando.h"
#include "RelImuno.h"
#include "RelSorologia.h"
#include "RelTransfusao.h"

#include "core/DataModule.h"
#include "db/Query.h"

// Holds the data object of the last report opened; each successful branch of prepara replaces it,
// destroying the previous one.
struct RelCatalogoComando::Dados {
    std::unique_ptr<DadosRelatorio> dados;
};

RelCatalogoComando::RelCatalogoComando() : d(std::make_unique<Dados>()) {}
RelCatalogoComando::~RelCatalogoComando() = default;

// These names are also the template names; prepara dispatches on them by exact match and by the
// prefixes MapaImuno and MapaSorologico, so a new name starting with one of those prefixes falls
// into that branch.
QStringList RelCatalogoComando::nomes()
{
    return {QStringLiteral("SorolPositivas"),   QStringLiteral("SorolLiberedas"),  QStringLiteral("MapaImuno"),
            QStringLiteral("MapaImuno_Manual"), QStringLiteral("MapaImuno2"),      QStringLiteral("ImunoGS"),
            QStringLiteral("MapaSorologico"),   QStringLiteral("MapaSorologico2"), QStringLiteral("MapaSorologico3"),
            QStringLiteral("RelTransferencia"), QStringLiteral("RelSolicitacoes"), QStringLiteral("RelTransfusoes"),
            QStringLiteral("RelTransfusoes2"),  QStringLiteral("TransfusoesGS"),   QStringLiteral("RelTransfReacoes"),
            QStringLiteral("RelTransfConf")};
}

QString RelCatalogoComando::nomeCanonico(const QString &nome)
{
    // Linear case-insensitive match returning the list's spelling: "mapaimuno2" gives
    // "MapaImuno2"; no match gives empty, which prepara reports as not a report of the catalogue.
    for (const QString &n : nomes())
        if (n.compare(nome, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

QString RelCatalogoComando::ajuda()
{
    // Usage text only; the keys and words listed here must be kept in step with what prepara
    // actually reads.
    return QStringLiteral(
        "      dates DD/MM/YYYY (default: the server's date); codes are numbers, 0 or absent for all:\n"
        "      SorolPositivas: de, ate, base=sorologia|doacao, opcao=todas|segunda|primeiras, exame\n"
        "      SorolLiberedas, MapaImuno, MapaImuno_Manual, MapaImuno2, ImunoGS: de, ate (MapaImuno*: fabricante)\n"
        "      MapaSorologico, MapaSorologico2, MapaSorologico3: data, amostra=1|2, bolsainicial, bolsafinal\n"
        "      RelTransferencia: de, ate, agencia, operacao=Transferencia|Reserva|Devolucao|Todos\n"
        "      RelSolicitacoes: de, ate, tipo=Transfusao|Reserva|Todos, paciente, hospital\n"
        "      RelTransfusoes, RelTransfusoes2, TransfusoesGS, RelTransfReacoes, RelTransfConf: de, ate, paciente,\n"
        "        convenio, hospital, produto, difsus=0|1, situacao=Pendente|Concluida (RelTransfConf needs paciente)\n");
}

namespace {

// Reads typed values from the parameter map by name, with defaults for absent keys. It holds
// references to the map and to the caller's error text, so it must not outlive either; a failure
// is recorded rather than thrown, and callers test ok() before using the values.
class Leitor {
public:
    Leitor(const QHash<QString, QString> &p, QString &erro) : m_p(p), m_erro(erro) {}

    QDate data(const QString &nome)
    {
        // An absent date means the server's date; an invalid one such as "31/02/2024" records the
        // failure and returns an invalid QDate.
        if (!m_p.contains(nome))
            return DM->DataSistema;
        const QDate d = QDate::fromString(m_p.value(nome), QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid())
            falha(QStringLiteral("%1 is a date written DD/MM/YYYY: %2").arg(nome, m_p.value(nome)));
        return d;
    }
    int codigo(const QString &nome)
    {
        // Absent means 0, read as "all" by the filters; "abc" or "-3" are refused, and the value
        // returned then is not meant to be used.
        if (!m_p.contains(nome))
            return 0;
        bool ok = false;
        const int v = m_p.value(nome).toInt(&ok);
        if (!ok || v < 0)
            falha(QStringLiteral("%1 is a code (a whole number): %2").arg(nome, m_p.value(nome)));
        return v;
    }
    // one of the given words (compared without case); returns its index
    int escolha(const QString &nome, const QStringList &opcoes)
    {
        // An absent key gives index 0, so the first word of the list is the default; "SEGUNDA"
        // among todas|segunda|primeiras gives 1. An unknown word records the failure and also
        // returns 0.
        if (!m_p.contains(nome))
            return 0;
        for (int i = 0; i < opcoes.size(); ++i)
            if (opcoes[i].compare(m_p.value(nome), Qt::CaseInsensitive) == 0)
                return i;
        falha(QStringLiteral("%1 takes %2: %3").arg(nome, opcoes.join(QLatin1Char('|')), m_p.value(nome)));
        return 0;
    }
    // Taken as typed, with no check; absent gives 'padrao'.
    QString texto(const QString &nome, const QString &padrao = {}) const { return m_p.value(nome, padrao); }
    bool ok() const { return m_erro.isEmpty(); }
    void falha(const QString &e)
    {
        // The first failure wins, so the message names the first bad parameter in reading order.
        if (m_erro.isEmpty())
            m_erro = e;
    }

private:
    const QHash<QString, QString> &m_p;
    QString &m_erro;
};

// the printed name of a row of a reference table (fixed table and column names)
QString nomeDe(const char *sql, int codigo)
{
    // Zero means no filter, so no query runs and the heading stays empty; a code with no row also
    // gives empty text.
    if (codigo <= 0)
        return {};
    db::Query q(DM->Transacao2, QString::fromLatin1(sql));
    q.bind(QStringLiteral("xCodigo"), codigo).open();
    return q.eof() ? QString() : q.value(0).toString();
}

} // namespace

// Leaves 'pedido' untouched and the previous report's data in place whenever it returns false.
bool RelCatalogoComando::prepara(const QString &nomeDado, const QHash<QString, QString> &params, PedidoRelatorio &pedido,
                                 QString &erro)
{
    // An unknown name gives empty, which skips every branch down to the final refusal.
    const QString nome = nomeCanonico(nomeDado);
    erro.clear();
    Leitor l(params, erro);
    if (nome == QLatin1String("SorolPositivas")) {
        RelSorolPositiva::Filtro f;
        f.d1 = l.data(QStringLiteral("de"));
        f.d2 = l.data(QStringLiteral("ate"));
        // Only "doacao" (index 1) selects the donation date; absent or "sorologia" selects the
        // serology date.
        f.base = l.escolha(QStringLiteral("base"), {QStringLiteral("sorologia"), QStringLiteral("doacao")}) == 1
            ? RelSorolPositiva::Base::DataDoacao : RelSorolPositiva::Base::DataSorologia;
        // The word's index is cast straight to Opcao, so this word list must follow the enum's
        // order.
        f.opcao = static_cast<RelSorolPositiva::Opcao>(l.escolha(
            QStringLiteral("opcao"), {QStringLiteral("todas"), QStringLiteral("segunda"), QStringLiteral("primeiras")}));
        f.exame = l.codigo(QStringLiteral("exame"));
        // Returning here before creating the object keeps a bad parameter from touching d->dados.
        if (!l.ok())
            return false;
        auto *r = new RelSorolPositiva;
        // The new object is owned by d->dados before abre runs, so it is released even if abre
        // throws.
        d->dados.reset(r);
        pedido = r->abre(f);
    } else if (nome == QLatin1String("SorolLiberedas")) {
        const QDate d1 = l.data(QStringLiteral("de")), d2 = l.data(QStringLiteral("ate"));
        if (!l.ok())
            return false;
        auto *r = new RelSorolLib;
        d->dados.reset(r);
        pedido = r->abre(d1, d2);
    } else if (nome.startsWith(QLatin1String("MapaImuno")) || nome == QLatin1String("ImunoGS")) {
        RelMapaImuno::Filtro f;
        f.d1 = l.data(QStringLiteral("de"));
        f.d2 = l.data(QStringLiteral("ate"));
        // MapaImuno2 is the filled map, ImunoGS the groups per day, and the other two names the
        // work sheet; only MapaImuno_Manual picks the manual template.
        f.opcao = nome == QLatin1String("MapaImuno2") ? RelMapaImuno::Opcao::Preenchido
            : nome == QLatin1String("ImunoGS")        ? RelMapaImuno::Opcao::ImunoGS
                                                      : RelMapaImuno::Opcao::LancarDados;
        f.modelo = nome == QLatin1String("MapaImuno_Manual") ? RelMapaImuno::Modelo::Manual : RelMapaImuno::Modelo::Automatico;
        // Absent keeps the supplier already set as the filter's default.
        f.fabricante = l.texto(QStringLiteral("fabricante"), f.fabricante);
        if (!l.ok())
            return false;
        // The reagent lots are read only after the parameters pass, so a bad parameter runs no
        // query.
        f.reagentes = Reagentes::le(DM->Transacao2);
        auto *r = new RelMapaImuno;
        d->dados.reset(r);
        pedido = r->abre(f);
    } else if (nome.startsWith(QLatin1String("MapaSorologico"))) {
        RelMapaSorologico::Filtro f;
        // MapaSorologico is the work sheet, MapaSorologico2 the filled map, and MapaSorologico3
        // the provisional one.
        f.opcao = nome == QLatin1String("MapaSorologico") ? RelMapaSorologico::Opcao::LancarDados
            : nome == QLatin1String("MapaSorologico2")    ? RelMapaSorologico::Opcao::Preenchido
                                                          : RelMapaSorologico::Opcao::Provisorio;
        f.data = l.data(QStringLiteral("data"));
        // Index plus one: absent or "1" gives sample 1, "2" gives sample 2.
        f.amostra = l.escolha(QStringLiteral("amostra"), {QStringLiteral("1"), QStringLiteral("2")}) + 1;
        f.bolsaInicial = l.codigo(QStringLiteral("bolsainicial"));
        f.bolsaFinal = l.codigo(QStringLiteral("bolsafinal"));
        // Decided by which keys are present, not by their values, so giving only bolsainicial=5
        // selects the bag-range form with the final bag at 0.
        f.porBolsas = params.contains(QStringLiteral("bolsainicial")) || params.contains(QStringLiteral("bolsafinal"));
        if (!l.ok())
            return false;
        auto *r = new RelMapaSorologico;
        d->dados.reset(r);
        pedido = r->abre(f);
    } else if (nome == QLatin1String("RelTransferencia")) {
        RelTransferencia::Filtro f;
        f.d1 = l.data(QStringLiteral("de"));
        f.d2 = l.data(QStringLiteral("ate"));
        f.agencia = l.codigo(QStringLiteral("agencia"));
        const QStringList ops = {QStringLiteral("Todos"), QStringLiteral("Transferencia"), QStringLiteral("Reserva"),
                                 QStringLiteral("Devolucao")};
        f.operacao = ops.at(l.escolha(QStringLiteral("operacao"), ops));
        if (!l.ok())
            return false;
        // The agency's printed name is looked up only after validation, and stays empty for agency
        // 0.
        f.nomeAgencia = nomeDe("select AGENCIA from AGENCIAS where CODAGENCIA = :xCodigo", f.agencia);
        auto *r = new RelTransferencia;
        d->dados.reset(r);
        pedido = r->abre(f);
    } else if (!nome.isEmpty()) {
        RelSolicTransf::Filtro f;
        f.d1 = l.data(QStringLiteral("de"));
        f.d2 = l.data(QStringLiteral("ate"));
        f.paciente = l.codigo(QStringLiteral("paciente"));
        f.hospital = l.codigo(QStringLiteral("hospital"));
        if (nome == QLatin1String("RelSolicitacoes")) {
            f.relatorio = RelSolicTransf::Relatorio::Solicitacoes;
            const QStringList tipos = {QStringLiteral("Todos"), QStringLiteral("Transfusao"), QStringLiteral("Reserva")};
            f.tipo = tipos.at(l.escolha(QStringLiteral("tipo"), tipos));
        } else {
            // RelTransfusoes is the only name that reaches Modelo::Geral.
            f.modelo = nome == QLatin1String("RelTransfusoes2")  ? RelSolicTransf::Modelo::Interno
                : nome == QLatin1String("TransfusoesGS")         ? RelSolicTransf::Modelo::Resumo
                : nome == QLatin1String("RelTransfReacoes")      ? RelSolicTransf::Modelo::Reacoes
                : nome == QLatin1String("RelTransfConf")         ? RelSolicTransf::Modelo::Conferencia
                                                                 : RelSolicTransf::Modelo::Geral;
            f.convenio = l.codigo(QStringLiteral("convenio"));
            f.produto = l.codigo(QStringLiteral("produto"));
            // Both flags are true only when the second word ("1", "Concluida") is given; absent
            // gives false.
            f.difSus = l.escolha(QStringLiteral("difsus"), {QStringLiteral("0"), QStringLiteral("1")}) == 1;
            f.concluida = l.escolha(QStringLiteral("situacao"), {QStringLiteral("Pendente"), QStringLiteral("Concluida")}) == 1;
        }
        if (!l.ok())
            return false;
        // Empty codes skip their lookups inside nomeDe, so only the filters actually given cost a
        // query.
        f.nomePaciente = nomeDe("select NOME from PACIENTEDOADOR where CONTROLE = :xCodigo", f.paciente);
        f.nomeHospital = nomeDe("select HOSPITAL from HOSPITAL where CONTROLE = :xCodigo", f.hospital);
        f.nomeConvenio = nomeDe("select DESCRICAO from CONVENIO where CONTROLE = :xCodigo", f.convenio);
        auto *r = new RelSolicTransf;
        d->dados.reset(r);
        pedido = r->abre(f);
    } else {
        // The refusal quotes the name as typed, since the canonical name is empty here.
        erro = QStringLiteral("not a report of the catalogue: ") + nomeDado;
        return false;
    }
    return true;
}
