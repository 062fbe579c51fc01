/*
 * Holds the messages, statements and database functions behind the ambulatory care window.
 * LocalizaDoadores and DoadoresPorNome find donors. DecideLiberacao, UsuarioAdministrador and
 * LiberaDoacao make up a release, GravaNotas writes the notes, and CopiaIntercorrencia pulls an
 * incident record into the donation. Notes are written by comparing the values read with the
 * values typed, through valores and iguais, so only columns that differ go to AtualizaAlteradas.
 * The release update applies only while the status read is still there. Every function works
 * inside the caller's transaction.
 */
#include "AmbulatorioBanco.h"
#include "TransfusaoBanco.h"
#include "db/Query.h"

#include <QVariantHash>

const QString kMsgDoadorNaoEncontrado = QStringLiteral("Não foi possível encontrar doador!");
const QString kMsgSemPermissaoLiberar = QStringLiteral("Senha sem permissão para Liberar Doação!");
const QString kMsgConfirmaSalvar = QStringLiteral("Atenção! Deseja realmente Salvar Informações?");
const QString kMsgConfirmaLiberar = QStringLiteral("Atenção! Deseja realmente Liberar Doacao?");
const QString kMsgOperacaoSucesso = QStringLiteral("Operação Realizada com sucesso!");
const QString kMsgErroProcessar = QStringLiteral("Erro ao processar!");

namespace {

// These are the three DOACOES columns GravaNotas hands on, named as the keys valores produces.
const QStringList kColunasNotas = {QStringLiteral("OBSERVACOES"), QStringLiteral("OBSERVACOES2"),
                                   QStringLiteral("DATALIBERADO")};

// Empty texts and invalid dates become null. A field cleared on screen therefore compares equal to
// a null column read, and goes out as null when it changed.
QVariantHash valores(const NotasDoacao &n)
{
    auto texto = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    return {{QStringLiteral("OBSERVACOES"), texto(n.observacoes)},
            {QStringLiteral("OBSERVACOES2"), texto(n.observacoes2)},
            {QStringLiteral("DATALIBERADO"), n.dataLiberado.isValid() ? QVariant(n.dataLiberado) : QVariant()}};
}

// Two nulls match, and a null never matches a value. Dates compare by day even when one side holds
// a date-time. Everything else compares as text, so the int 5 and the string "5" match.
bool iguais(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.metaType().id() == QMetaType::QDate || b.metaType().id() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    return a.toString() == b.toString();
}

} // namespace

QList<int> LocalizaDoadores(db::Transaction &tr, BuscaDoador busca, const QString &valor)
{
    // Anything that is not a positive integer finds nobody without asking the database. Only RG
    // may pass the int range: an 11-digit RG such as 12345678901 is above 2147483647 and would not
    // survive the int binding used for the other ways.
    bool numero = false;
    const qlonglong n = valor.trimmed().toLongLong(&numero);
    if (!numero || n <= 0 || (busca != BuscaDoador::RG && n > std::numeric_limits<int>::max()))
        return {};
    QString onde;
    // Nome and Matricula both arrive as a person's code, so both match on Controle. Every way also
    // requires at least one donation.
    switch (busca) {
    case BuscaDoador::NBolsa:
        onde = QStringLiteral("exists (select 1 from Doacoes d where d.CodDoador = p.Controle and d.NBolsa = :xValor)");
        break;
    case BuscaDoador::RG:
        onde = QStringLiteral("p.RG = :xValor and exists (select 1 from Doacoes d where d.CodDoador = p.Controle)");
        break;
    case BuscaDoador::Nome:
    case BuscaDoador::Matricula:
        onde = QStringLiteral("p.Controle = :xValor and exists (select 1 from Doacoes d where d.CodDoador = p.Controle)");
        break;
    }
    // Only the fixed condition text is spliced into the statement; the typed value always goes
    // through :xValor.
    db::Query q(tr, QStringLiteral("select p.Controle from PacienteDoador p where p.Doador = 'S' and %1 "
                                   "order by p.Nome, p.Controle").arg(onde));
    // RG is text: compared as typed (without blanks)
    q.bind(QStringLiteral("xValor"), busca == BuscaDoador::RG ? QVariant(valor.trimmed()) : QVariant(int(n)));
    QList<int> r;
    // The rows come ordered by name, then code, so the first code is the alphabetically first
    // donor.
    for (q.open(); !q.eof(); q.next())
        r << q.value(0).toInt();
    return r;
}

AcaoLiberacao DecideLiberacao(bool administrador, bool alterado, const QString &observacao)
{
    // Permission is checked first, so a non-administrator gets SemPermissao even with nothing to
    // release. For example, an administrator with edits pending and an observation of only blanks
    // gets Nada.
    if (!administrador)
        return AcaoLiberacao::SemPermissao;
    if (!alterado || observacao.trimmed().isEmpty())
        return AcaoLiberacao::Nada;
    return AcaoLiberacao::Confirmar;
}

void GravaNotas(db::Transaction &tr, int codDoacao, const NotasDoacao &lidas, const NotasDoacao &novas)
{
    // Passes the new values, the values read and iguais as the comparer, keyed by the donation's
    // CONTROLE.
    AtualizaAlteradas(tr, QStringLiteral("DOACOES"), QStringLiteral("CONTROLE = :xChave"), codDoacao, kColunasNotas,
                      valores(novas), valores(lidas), iguais);
}

void LiberaDoacao(db::Transaction &tr, int codDoacao, const QString &statusLido, const NotasDoacao &lidas,
                  const NotasDoacao &novas)
{
    // IS NOT DISTINCT FROM lets a null status read match a null column, which = would not. An
    // empty statusLido is bound as null for that case.
    db::Query q(tr, QStringLiteral("update DOACOES set STATUS = 'L' where CONTROLE = :xControle "
                                   "and STATUS is not distinct from :xStatus"));
    q.bind(QStringLiteral("xControle"), codDoacao)
        .bind(QStringLiteral("xStatus"), statusLido.isEmpty() ? QVariant() : QVariant(statusLido))
        .exec();
    // Zero rows means the donation is gone or its status moved since it was read, and the notes
    // are then not written.
    if (q.rowsAffected() == 0)
        throw db::DbError::staleRow();
    // The notes follow the status in the same transaction, so the caller's commit or rollback
    // covers both.
    GravaNotas(tr, codDoacao, lidas, novas);
}

bool CopiaIntercorrencia(db::Transaction &tr, int codDoacao)
{
    // Each column takes its value from the donation's INTERCORRENCIAS row. The exists clause keeps
    // a donation without such a row from having these five columns set to null.
    db::Query q(tr, QStringLiteral("update DOACOES d set "
                                   "REJEICAOCOLETA = (select i.ID_INTERCORRENCIA1 from INTERCORRENCIAS i where i.ID_DOACAO = d.CONTROLE), "
                                   "REJEICAOCOLETA2 = (select i.ID_INTERCORRENCIA2 from INTERCORRENCIAS i where i.ID_DOACAO = d.CONTROLE), "
                                   "REJEICAOCOLETA3 = (select i.ID_INTERCORRENCIA3 from INTERCORRENCIAS i where i.ID_DOACAO = d.CONTROLE), "
                                   "REJEICAOCOLETA_OBS = (select i.DESCRICAO from INTERCORRENCIAS i where i.ID_DOACAO = d.CONTROLE), "
                                   "DATALIBERADO = (select i.DATA_LIBERACAO from INTERCORRENCIAS i where i.ID_DOACAO = d.CONTROLE) "
                                   "where d.CONTROLE = :xControle "
                                   "and exists (select 1 from INTERCORRENCIAS i where i.ID_DOACAO = d.CONTROLE)"));
    q.bind(QStringLiteral("xControle"), codDoacao).exec();
    // True only when the donation exists and has an incident row.
    return q.rowsAffected() > 0;
}


bool UsuarioAdministrador(db::Transaction &tr, int codUsuario)
{
    // Codes of zero or below answer no without a query.
    if (codUsuario <= 0)
        return false;
    db::Query q(tr, QStringLiteral("select ADMINISTRADOR from USUARIOS where CODUSUARIO = :xUsuario"));
    q.bind(QStringLiteral("xUsuario"), codUsuario).open();
    // Only ADMINISTRADOR = 1 counts; an unknown user or any other value means no.
    return !q.eof() && q.value(0).toInt() == 1;
}

QList<DoadorPorNome> DoadoresPorNome(db::Transaction &tr, const QString &inicio, int limite)
{
    // The text is upper-cased so that "maria" matches MARIA through upper(p.Nome). Blank input
    // returns nothing without a query.
    const QString t = inicio.trimmed().toUpper();
    if (t.isEmpty())
        return {};
    // The limit is clamped to 1..500 and written into "first" as a number. For example, limite 0
    // becomes first 1 and 1000 becomes first 500.
    db::Query q(tr, QStringLiteral("select first %1 p.Controle, p.Nome, p.RG from PacienteDoador p "
                                   "where upper(p.Nome) starting with :xNome and p.Doador = 'S' "
                                   "and exists (select 1 from Doacoes d where d.CodDoador = p.Controle) "
                                   "order by upper(p.Nome)").arg(qBound(1, limite, 500)));
    q.bind(QStringLiteral("xNome"), t).open();
    QList<DoadorPorNome> r;
    for (; !q.eof(); q.next())
        r << DoadorPorNome{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
    return r;
}

// coalesce keeps the group when the Rh factor is missing, and the factor when the group is
// missing. A donor of group A with no factor shows "A" rather than null.
const QString kSqlAmbDoador = QStringLiteral(
    "select p.Controle, p.Nome, p.RG, p.DataNasc, p.Sexo, coalesce(g.Descricao, '') || coalesce(f.Sigla, '') as GSRH "
    "from PacienteDoador p left join GrupoSanguineo g on g.Controle = p.GrupoSanguineo "
    "left join FatorRh f on f.Controle = p.FatorRh where p.Controle = :xCodDoador");

// NDOACAO is what opens a donation from the history, and NBOLSA is what a bag search matches to
// choose the row.
const QString kSqlAmbHistorico = QStringLiteral(
    "select NDOACAO, DATADOACAO, NBOLSA, MOTIVODOACAO, TRIAGEM, REJ_TRIAGEM, CODREJ_TRIAGEM, COLETA, REJ_COLETA, "
    "CODREJ_COLETA, IMUNOHEMATOLOGIA, GRUPOSANGUINEO, FRACIONAMENTO, SOROLOGIA, STATUS, DATALIBERADO, DOADOR, RG, "
    "DATANASC, OBSERVACOES, OBSERVACOES2 from P_HISTORICO(:xCodDoador)");

// Three joins on TabelaRejeicao turn the reason codes into the texts INTERCORRENCIA1..3 that fill
// the incident boxes.
const QString kSqlAmbDoacao = QStringLiteral(
    "select d.Controle, d.NBolsa, d.DataDoacao, coalesce(g.Descricao, '') || coalesce(f.Sigla, '') as GS, "
    "d.TesteSolubilidade, d.TipoSolubilidade, d.AntiCorpo1, d.AntiCorpo2, d.DFraco, d.Observacoes, d.Observacoes2, "
    "d.Status, d.DataLiberado, d.HT, d.Peso, d.Altura, d.Pressao, d.Pulso, d.Temperatura, d.ColInicio, d.TempoFluxo, "
    "d.ColVolume, d.RejeicaoColeta, d.RejeicaoColeta2, d.RejeicaoColeta3, d.RejeicaoColeta_Obs, "
    "r1.Descricao as Intercorrencia1, r2.Descricao as Intercorrencia2, r3.Descricao as Intercorrencia3 "
    "from Doacoes d left join GrupoSanguineo g on g.Controle = d.GrupoSanguineo "
    "left join FatorRh f on f.Controle = d.FatorRh "
    "left join TabelaRejeicao r1 on r1.Controle = d.RejeicaoColeta "
    "left join TabelaRejeicao r2 on r2.Controle = d.RejeicaoColeta2 "
    "left join TabelaRejeicao r3 on r3.Controle = d.RejeicaoColeta3 where d.Controle = :xControle");

// the receiver: the patient of the record whose line holds the bag now (issued or reserved);
// a bag returned, discarded or in stock has none
const QString kSqlAmbFracionamento = QStringLiteral(
    "select e.CodEstoque, e.SeqFraciona, pr.Sigla || ' - ' || pr.Descricao as Produto, e.Validade, e.Volume, "
    "e.Situacao, e.DtBaixa, md.Descricao as MotivoDescarte, "
    "(select first 1 pt.Nome from Trans_Produto tp join Transfusoes t on t.Controle = tp.CodTransfusao "
    "   join PacienteDoador pt on pt.Controle = t.CodPaciente "
    "  where tp.CodEstoque = e.CodEstoque and tp.Situacao in ('Utilizado', 'Reservado', 'RInterna', 'RExterna') "
    "  order by tp.CodTransProd desc) as Receptor, "
    "eq.Equipamento as Localizacao, e.Saida_Estoque "
    "from Estoque e left join Produtos pr on pr.CodProduto = e.CodProduto "
    "left join TabelaRejeicao md on md.Controle = e.MotivoDescarte "
    "left join Equipamento_Estoque eq on eq.Id_Equipamento = e.Id_Equipamento_Estoque "
    "where e.CodDoacao = :xControle order by pr.Sigla, e.SeqFraciona");

// One row per sample and exam, ordered by sample, then by exam name.
const QString kSqlAmbSorologia = QStringLiteral(
    "select sr.Amostra, s.Exame, sr.VlrDO, sr.VlrCO, sr.Resultado from SorologiaResposta sr "
    "join Sorologia s on s.CodSorologia = sr.CodSorologia where sr.CodDoacao = :xControle "
    "order by sr.Amostra, s.Exame");
