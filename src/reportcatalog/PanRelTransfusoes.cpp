/*
 * Drives the requests/transfusions report: ten filters, six templates, and rules that tie the
 * filters to each other. A template name picks the report kind and the model, and changing the
 * model to Conferência forces finished transfusions. The insurance and request type lists are
 * enabled only for the kind they apply to. plano turns the filters into a RelSolicTransf filter
 * and resolves the chosen patient, hospital and insurance to names.
 */
#include "PanRelTransfusoes.h"
#include "PlanoDoCatalogo.h"
#include "reports/RelTransfusao.h"

namespace {
const QStringList kRelatorios = {QStringLiteral("Solicitações"), QStringLiteral("Transfusões")};
// Each text's position is cast straight to RelSolicTransf::Modelo in plano and matches the same
// position in modelos(), so reordering one list alone changes which model prints.
const QStringList kModelos = {QStringLiteral("Geral"), QStringLiteral("Interno"), QStringLiteral("Resumo"),
                              QStringLiteral("Reações Transf."), QStringLiteral("Conferência")};
const QStringList kSituacoes = {QStringLiteral("Pendente"), QStringLiteral("Concluída")};
// True only for the exact "Solicitações" text; the default and any other value mean transfusions.
bool deSolicitacoes(const Filtros &f) { return f.value(QStringLiteral("relatorio")).toString() == kRelatorios.at(0); }
} // namespace

QList<FiltroRelatorio> PanRelTransfusoes::filtros() const
{
    FiltroRelatorio difSus;
    difSus.tipo = FiltroRelatorio::Tipo::Marca;
    difSus.chave = QStringLiteral("difsus");
    difSus.rotulo = QStringLiteral("Dif. SUS");
    difSus.inicial = false;
    difSus.objectName = QStringLiteral("chkDifSus");
    return {rel::periodo(QStringLiteral("Período Solicitação")),
            // the patients with their RG, to tell namesakes apart
            rel::lista(QStringLiteral("paciente"), QStringLiteral("Nome Paciente"),
                       QStringLiteral("select CONTROLE, NOME || ' - RG: ' || coalesce(RG, '') from PACIENTEDOADOR "
                                      "where PACIENTE = 'S' order by NOME")),
            rel::lista(QStringLiteral("convenio"), QStringLiteral("Convênio"),
                       QStringLiteral("select CONTROLE, DESCRICAO from CONVENIO order by DESCRICAO")),
            rel::lista(QStringLiteral("hospital"), QStringLiteral("Hospital"),
                       QStringLiteral("select CONTROLE, HOSPITAL from HOSPITAL order by HOSPITAL")),
            rel::opcoes(QStringLiteral("tipo"), QStringLiteral("Tipo Solicitação"),
                        {QStringLiteral("Transfusao"), QStringLiteral("Reserva"), QStringLiteral("Todos")}, QString()),
            rel::lista(QStringLiteral("produto"), QStringLiteral("Produto"),
                       QStringLiteral("select CODPRODUTO, SIGLA from PRODUTOS order by SIGLA")),
            difSus,
            rel::opcoes(QStringLiteral("situacao"), QStringLiteral("Situação Transfusão"), kSituacoes, kSituacoes.first()),
            rel::opcoes(QStringLiteral("relatorio"), QStringLiteral("Relatório"), kRelatorios, kRelatorios.at(1)),
            rel::opcoes(QStringLiteral("modelo"), QStringLiteral("Modelo"), kModelos, kModelos.first())};
}

QStringList PanRelTransfusoes::modelos() const
{
    return {QStringLiteral("RelTransfusoes"), QStringLiteral("RelTransfusoes2"), QStringLiteral("TransfusoesGS"),
            QStringLiteral("RelTransfReacoes"), QStringLiteral("RelTransfConf"), QStringLiteral("RelSolicitacoes")};
}

void PanRelTransfusoes::escolheModelo(Filtros &f, const QString &modelo) const
{
    const int i = catalogo::indiceModelo(modelos(), modelo);
    // Index 5 (RelSolicitacoes) only switches to requests and leaves the model filter as it was.
    if (i == 5) {
        f.insert(QStringLiteral("relatorio"), kRelatorios.at(0));
        return;
    }
    f.insert(QStringLiteral("relatorio"), kRelatorios.at(1));
    // An unknown name (-1) becomes Geral. Calling ajusta afterwards applies the same rule as a
    // change made by hand: "relconf" in any case gives index 4, Conferência, and so the finished
    // situation.
    f.insert(QStringLiteral("modelo"), kModelos.at(qMax(0, i)));
    ajusta(f, QStringLiteral("modelo"));
}

void PanRelTransfusoes::ajusta(Filtros &f, const QString &mudou) const
{
    // the check of a patient's units is of finished transfusions
    if (mudou == QLatin1String("modelo") && f.value(QStringLiteral("modelo")).toString() == kModelos.at(4)) {
        f.insert(QStringLiteral("relatorio"), kRelatorios.at(1));
        f.insert(QStringLiteral("situacao"), kSituacoes.at(1));
    }
}

bool PanRelTransfusoes::habilitado(const QString &chave, const Filtros &f) const
{
    if (chave == QLatin1String("convenio"))
        return !deSolicitacoes(f);
    if (chave == QLatin1String("tipo"))
        return deSolicitacoes(f);
    return true;
}

PlanoRelatorio PanRelTransfusoes::plano(const Filtros &f) const
{
    RelSolicTransf::Filtro r;
    r.d1 = f.value(QStringLiteral("d1")).toDate();
    r.d2 = f.value(QStringLiteral("d2")).toDate();
    r.relatorio = deSolicitacoes(f) ? RelSolicTransf::Relatorio::Solicitacoes : RelSolicTransf::Relatorio::Transfusoes;
    // A model text outside kModelos gives -1, which becomes 0, Geral.
    const int m = kModelos.indexOf(f.value(QStringLiteral("modelo")).toString());
    r.modelo = static_cast<RelSolicTransf::Modelo>(qMax(0, m));
    r.paciente = catalogo::codigo(f, QStringLiteral("paciente"));
    r.hospital = catalogo::codigo(f, QStringLiteral("hospital"));
    r.produto = catalogo::codigo(f, QStringLiteral("produto"));
    // the insurance counts for transfusions only (its list is disabled for requests)
    r.convenio = r.relatorio == RelSolicTransf::Relatorio::Transfusoes ? catalogo::codigo(f, QStringLiteral("convenio")) : 0;
    // The type text passes as is, and is empty when no option was picked.
    r.tipo = f.value(QStringLiteral("tipo")).toString();
    r.difSus = f.value(QStringLiteral("difsus")).toBool();
    // Any situation other than Concluída, including none, means pending.
    r.concluida = f.value(QStringLiteral("situacao")).toString() == kSituacoes.at(1);
    r.nomePaciente = catalogo::nomeDe("select NOME from PACIENTEDOADOR where CONTROLE = :xCodigo", r.paciente);
    r.nomeHospital = catalogo::nomeDe("select HOSPITAL from HOSPITAL where CONTROLE = :xCodigo", r.hospital);
    // A 0 code, from no choice or from a request, yields an empty name without a query.
    r.nomeConvenio = catalogo::nomeDe("select DESCRICAO from CONVENIO where CONTROLE = :xCodigo", r.convenio);
    return catalogo::paraPlano(RelSolicTransf::plano(r));
}
