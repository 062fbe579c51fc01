/*
 * Builds and prints the donor registration card from the database. One query collects the
 * donations that match the filter, with their donor, lookup descriptions and the users of
 * reception and screening. A second query collects the donor's earlier donations, and a small
 * query run before each card fetches the patient of a directed donation. Each result is copied
 * into an in-memory pipeline bound to the report template, so the report reads only those copies.
 * All queries run on DM->Transacao2, which is rolled back retaining its context when any step
 * throws.
 */
#include "FichaCadastral.h"

#include "core/DataModule.h"
#include "core/Messages.h"
#include "db/Query.h"
#include "reportengine/ReportPipeline.h"
#include "reportengine/ReportRunner.h"

namespace {

// The person with the donation, its kind, campaign and the users of reception and screening.
const QString kFichaCad = QStringLiteral(
    "select D.Controle as CodDoacao, P.Controle as CodDoador, P.Nome, P.RG, P.OrgaoExp, P.DataNasc, P.Sexo, "
    "EC.Descricao as EstadoCivil, CP.Descricao as CorDaPele, P.CPF, P.NomeMai, P.NomePai, "
    "NAT.Descricao as Naturalidade, NAC.Descricao as Nacionalidade, PR.Descricao as Profissao, P.Escolaridade, "
    "P.Endereco, P.Bairro, MU.Descricao as Cidade, ES.Sigla as UF, P.Cep, P.PontoRef, P.DDD, P.Telefone1, "
    "P.Celular, P.Telefone2, P.Email, P.Reconvocavel, "
    "D.DataDoacao, D.HoraDoacao, MD.Descricao as MotivoDoacao, D.PrimeiraVez, D.CodPaciente, "
    "GS.Descricao as GrupoSanguineo, RH.Descricao as FatorRH, CA.Descricao as Campanha, "
    "UR.Usuario as UsuarioRecepcao, UT.Usuario as UsuarioTriagem "
    "from Doacoes D join PacienteDoador P on P.Controle = D.CodDoador "
    "left join EstadoCivil EC on EC.Controle = P.EstadoCivil "
    "left join CordaPele CP on CP.Controle = P.CordaPele "
    "left join Municipios NAT on NAT.Controle = P.Naturalidade "
    "left join Nacionalidade NAC on NAC.Controle = P.Nacionalidade "
    "left join Profissao PR on PR.Controle = P.Profissao "
    "left join Municipios MU on MU.Controle = P.Municipio "
    "left join Estado ES on ES.Controle = MU.CodEstado "
    "left join MotivoDoacao MD on MD.Controle = D.CodMotivoDoacao "
    "left join GrupoSanguineo GS on GS.Controle = coalesce(nullif(D.GrupoSanguineo, 0), P.GrupoSanguineo) "
    "left join FatorRH RH on RH.Controle = coalesce(nullif(D.FatorRH, 0), P.FatorRH) "
    "left join Campanha CA on CA.Controle = D.CodCampanha "
    "left join Usuarios UR on UR.CodUsuario = D.Op_Inclusao "
    "left join Usuarios UT on UT.CodUsuario = D.Op_Triagem ");

// The patient of a directed donation, with the hospital of his open transfusion record.
const QString kSubFichaCad = QStringLiteral(
    "select first 1 P.Nome, P.RG, P.DataNasc, H.Hospital from PacienteDoador P "
    "left join Transfusoes T on T.CodPaciente = P.Controle and T.Finalizada = 'N' "
    "left join Hospital H on H.Controle = T.Hospital "
    "where P.Controle = :xCodPaciente order by T.Controle desc");

// Column names of an open query, in select order, so each pipeline gets exactly the fields the
// query returns.
QStringList campos(const db::Query &q)
{
    QStringList out;
    for (int i = 0; i < q.fieldCount(); ++i)
        out << q.field(i).name;
    return out;
}

// Copies the rows from the query's current position to its end and leaves the query at eof; a
// query already at eof adds nothing.
void carrega(InMemoryPipeline &p, db::Query &q)
{
    for (; !q.eof(); q.next())
        p.addRow(q.row());
}

} // namespace

// Reception's filter: one donor, and only donations whose STriagem is 'AG'.
FichaCadastral::Filtro FichaCadastral::Filtro::aguardandoTriagemDoDoador(int codDoador)
{
    Filtro f;
    f.codDoador = codDoador;
    f.aguardandoTriagem = true;
    return f;
}

// Screening's filter: one donation by its key, whatever its screening state.
FichaCadastral::Filtro FichaCadastral::Filtro::daDoacao(int codDoacao)
{
    Filtro f;
    f.codDoacao = codDoacao;
    return f;
}

FichaCadastral::Resultado FichaCadastral::imprime(const Filtro &filtro, Destino destino)
{
    // Cleared first, so a run that finds nothing or fails reports no files left over from an
    // earlier run.
    m_arquivos.clear();
    db::Transaction &tr = DM->Transacao2;
    try {
        // filters from fixed pieces; the values go as parameters
        QStringList onde;
        // Each filter field that is set adds one fixed condition; with none set, every donation is
        // listed. Example: daDoacao(14) yields "... where D.Controle = :xCodDoacao order by
        // D.Controle".
        if (filtro.codDoador > 0)
            onde << QStringLiteral("D.CodDoador = :xCodDoador");
        if (filtro.codDoacao > 0)
            onde << QStringLiteral("D.Controle = :xCodDoacao");
        if (filtro.aguardandoTriagem)
            onde << QStringLiteral("D.STriagem = 'AG'");
        QString sql = kFichaCad;
        if (!onde.isEmpty())
            sql += QStringLiteral("where ") + onde.join(QStringLiteral(" and ")) + QLatin1Char(' ');
        sql += QStringLiteral("order by D.Controle");
        db::Query qrRelFichaCad(tr, sql);
        // Binding follows the same tests as the conditions above, so each placeholder in the SQL
        // gets its value.
        if (filtro.codDoador > 0)
            qrRelFichaCad.bind(QStringLiteral("xCodDoador"), filtro.codDoador);
        if (filtro.codDoacao > 0)
            qrRelFichaCad.bind(QStringLiteral("xCodDoacao"), filtro.codDoacao);
        qrRelFichaCad.open();
        // No matching donation: report with SemDoacoes before any template is loaded.
        if (qrRelFichaCad.eof())
            return Resultado::SemDoacoes;
        InMemoryPipeline fichaCad(QStringLiteral("FichaCad"), campos(qrRelFichaCad));
        // Read before carrega, which moves the query to eof. The first card's donor drives the
        // history; with a donor filter, every card has that donor.
        const int codDoador = qrRelFichaCad.value(QStringLiteral("CODDOADOR")).toInt();
        carrega(fichaCad, qrRelFichaCad);

        // earlier donations: before the donor's latest one (or before the donation asked for)
        int limite = filtro.codDoacao;
        // With no donation asked for, the limit is the donor's newest donation. Example: donations
        // 10, 14 and 20 from reception give limit 20 and a history of 10 and 14, while
        // daDoacao(14) gives a history of 10 only.
        if (limite <= 0) {
            db::Query q(tr, QStringLiteral("Select Max(Controle) as NDoacao From Doacoes Where (CodDoador = :xCodDoador)"));
            q.bind(QStringLiteral("xCodDoador"), codDoador).open();
            limite = q.eof() ? 0 : q.value(0).toInt();
        }
        db::Query qrHistoricoTriagem(tr, QStringLiteral("select * from P_Historico(:xCodDoador) "
                                                        "where NDoacao < :xCodDoacao order by NDoacao"));
        qrHistoricoTriagem.bind(QStringLiteral("xCodDoador"), codDoador);
        qrHistoricoTriagem.bind(QStringLiteral("xCodDoacao"), limite);
        qrHistoricoTriagem.open();
        InMemoryPipeline historico(QStringLiteral("HistoricoFicha"), campos(qrHistoricoTriagem));
        carrega(historico, qrHistoricoTriagem);

        // Starts empty; the band handler below fills it for each card.
        InMemoryPipeline sub(QStringLiteral("SubFichaCad"),
                             {QStringLiteral("NOME"), QStringLiteral("RG"), QStringLiteral("DATANASC"),
                              QStringLiteral("HOSPITAL")});

        ReportRunner runner;
        runner.setTemplateFolder(DM->CaminhoRelatorios);
        runner.setParentWidget(m_parent);
        runner.bindPipeline(&fichaCad);
        runner.bindPipeline(&historico);
        runner.bindPipeline(&sub);
        // A template that fails to load ends the run as NaoImpresso with nothing printed.
        if (!runner.load(QStringLiteral("FichaCadastral")))
            return Resultado::NaoImpresso;
        // before the card of each donation: the patient it is meant for
        runner.setBeforeBand(0, [&sub, &tr](ReportContext &c) {
            sub.clear();
            const int codPaciente = c.value(QStringLiteral("CODPACIENTE")).toInt();
            if (codPaciente <= 0)
                return;
            db::Query qrSubFichaCad(tr, kSubFichaCad);
            qrSubFichaCad.bind(QStringLiteral("xCodPaciente"), codPaciente).open();
            carrega(sub, qrSubFichaCad);
        });
        // Tela goes to the screen and Impressora to the printer; the print dialog is offered in
        // both cases.
        runner.setDevice(destino == Destino::Impressora ? ReportRunner::Device::Printer : ReportRunner::Device::Screen);
        runner.setShowPrintDialog(true);
        runner.setPdfFolder(DM->config.pastaImpressao);
        const bool ok = runner.print();
        // The written files are kept even when print() reports failure.
        m_arquivos = runner.lastFiles();
        return ok ? Resultado::Impresso : Resultado::NaoImpresso;
    } catch (const std::exception &e) {
        // Any exception rolls back retaining the transaction, shows the error text and ends as
        // NaoImpresso.
        tr.rollbackRetaining();
        msgAlerta(QStringLiteral("Erro: ") + QString::fromUtf8(e.what()));
        return Resultado::NaoImpresso;
    }
}
