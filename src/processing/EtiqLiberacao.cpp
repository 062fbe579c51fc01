/*
 * Reads one release row by bag number and stock code, and keeps the donation's serology lines
 * beside it. It prints the release label through a private pipeline that adds computed fields to
 * the dataset's columns. The constructor creates and registers the pipeline, imprime registers it
 * again after loading the template, and the destructor unbinds it and then deletes it. Before
 * printing, imprime applies the ISBT fields for the bag and donation date and installs a
 * first-band callback that fills the solution text, the exam texts and the footer.
 */
#include "EtiqLiberacao.h"
#include "LiberacaoBanco.h"

#include "core/Funcoes.h"
#include "reports/DataRel.h"
#include "reports/EtiquetaIsbt.h"

// The release row plus the initials of the donor and of the component.
class TEtiqLiberacao::Pipeline : public DatasetPipeline {
public:
    explicit Pipeline(db::Dataset *ds) : DatasetPipeline(QStringLiteral("Liberacao"), ds) {}
    QStringList fieldNames() const override
    {
        // The field list is the dataset's columns, then INICIAISDOADOR and INICIAISPRODUTO, then
        // every name given by etiquetaisbt::campos.
        return DatasetPipeline::fieldNames() << QStringLiteral("INICIAISDOADOR") << QStringLiteral("INICIAISPRODUTO")
                                             << etiquetaisbt::campos();
    }
    QVariant value(const QString &field) const override
    {
        // A field is resolved in this order: the two initials names, compared case-insensitively;
        // then any name for which etiquetaisbt::valor returns a valid value from NBOLSA and
        // DATADOACAO; then the dataset column. An ISBT name that matches a column is therefore
        // answered by etiquetaisbt.
        if (field.compare(QLatin1String("INICIAISDOADOR"), Qt::CaseInsensitive) == 0)
            return IniciaisdoNome(DatasetPipeline::value(QStringLiteral("NOME")).toString());
        if (field.compare(QLatin1String("INICIAISPRODUTO"), Qt::CaseInsensitive) == 0)
            return IniciaisdoNome(DatasetPipeline::value(QStringLiteral("PRODUTO")).toString());
        if (const QVariant isbt = etiquetaisbt::valor(field, DatasetPipeline::value(QStringLiteral("NBOLSA")).toInt(),
                                                      DatasetPipeline::value(QStringLiteral("DATADOACAO")).toDate());
            isbt.isValid())
            return isbt;
        return DatasetPipeline::value(field);
    }
};

TEtiqLiberacao::TEtiqLiberacao(db::Transaction &tr)
    : qrLiberacao(tr), m_pipeline(new Pipeline(&qrLiberacao)), m_tr(tr)
{
    qrLiberacao.setObjectName(QStringLiteral("qrLiberacao"));
    // The substring casts cap the widths of the texts: reason 30, name 40, RG 11, product 35,
    // product initials 4. GS joins the group and the Rh sign into at most 3 characters, treating
    // null parts as empty. GS2 is the trimmed group followed by "+". The left joins keep rows that
    // have no group, no Rh or no patient. The parameter xCodDoacao is matched to d.NBolsa, and
    // xCodProduto to e.CodEstoque.
    qrLiberacao.setSelectSql(QStringLiteral(
        "select d.Controle, d.NBolsa, d.DataDoacao, cast(substring(m.Descricao from 1 for 30) as varchar(30)) as TipoDoacao, "
        "d.TipoBolsa, d.ColVolume, d.ColInicio, d.SoroLib, "
        "cast(substring(p.Nome from 1 for 40) as varchar(40)) as Nome, cast(substring(p.RG from 1 for 11) as varchar(11)) as RG, "
        "d.BolsaLoteFab, d.BolsaFabricacao, d.BolsaSeguimento, "
        "cast(trim(coalesce(g.Descricao, '')) || coalesce(f.Sigla, '') as varchar(3)) as GS, "
        "trim(coalesce(g.Descricao, '')) || '+' as GS2, d.DFraco, d.Anticorpo1, d.Anticorpo2, "
        "cast(substring(pr.Descricao from 1 for 35) as varchar(35)) as Produto, pr.CodProduto, "
        "cast(substring(pr.Sigla from 1 for 4) as varchar(4)) as SiglaProd, "
        "e.Peso, e.Volume, e.Validade, e.SeqFraciona, e.Situacao, e.CodEstoque, e.Sistema, "
        "coalesce(e.Liberacao, 0) as Liberacao, coalesce(e.Liberacao2, 0) as Liberacao2, "
        "d.STriagem, d.SColeta, d.STipagem, d.SFracionamento, d.SSorologia, d.Status, "
        "d.TesteSolubilidade, d.TipoSolubilidade, d.AutoExclusao, d.SegundaAmostra, d.CodMotivoDoacao, "
        "pac.Nome as Paciente, pr.MinVolume "
        "from Doacoes d join Estoque e on e.CodDoacao = d.Controle "
        "join PacienteDoador p on p.Controle = d.CodDoador "
        "left join GrupoSanguineo g on g.Controle = d.GrupoSanguineo "
        "left join FatorRh f on f.Controle = d.FatorRh "
        "join MotivoDoacao m on m.Controle = d.CodMotivoDoacao "
        "join Produtos pr on pr.CodProduto = e.CodProduto "
        "left join PacienteDoador pac on pac.Controle = d.CodPaciente "
        "where d.NBolsa = :xCodDoacao and e.CodEstoque = :xCodProduto"));
    if (DMRel)
        DMRel->registraPipeline(m_pipeline);
}

TEtiqLiberacao::~TEtiqLiberacao()
{
    if (DMRel && DMRel->Relatorio.pipeline(m_pipeline->name()) == m_pipeline)
        DMRel->Relatorio.unbindPipeline(m_pipeline->name());
    qrLiberacao.close();
    // The delete comes after the unbind, so the report is no longer left holding the freed
    // pointer.
    delete m_pipeline;
}

bool TEtiqLiberacao::abre(int nBolsa, int codEstoque)
{
    // Calling fecha first clears the previous serology. After a read that finds nothing, sorologia
    // is empty rather than stale.
    fecha();
    qrLiberacao.setParam(QStringLiteral("xCodDoacao"), nBolsa);
    qrLiberacao.setParam(QStringLiteral("xCodProduto"), codEstoque);
    qrLiberacao.open();
    if (qrLiberacao.isEmpty())
        return false;
    // Serology is looked up by the donation's internal CONTROLE, not by the bag number used to
    // find the row.
    sorologia = SorologiaDaDoacao(m_tr, qrLiberacao.value(QStringLiteral("CONTROLE")).toInt());
    return true;
}

void TEtiqLiberacao::fecha()
{
    qrLiberacao.close();
    sorologia.clear();
}

LinhaLiberacao TEtiqLiberacao::linha() const
{
    // Text fields are trimmed before the release rules see them. SOROLIB, PESO and CODPRODUTO are
    // converted to numbers with no trimming.
    auto s = [this](const char *f) { return qrLiberacao.value(QLatin1String(f)).toString().trimmed(); };
    LinhaLiberacao l;
    l.sTriagem = s("STRIAGEM");
    l.sFracionamento = s("SFRACIONAMENTO");
    l.sSorologia = s("SSOROLOGIA");
    l.status = s("STATUS");
    l.segundaAmostra = s("SEGUNDAAMOSTRA");
    l.autoExclusao = s("AUTOEXCLUSAO");
    l.anticorpo1 = s("ANTICORPO1");
    l.gs = s("GS");
    l.situacao = s("SITUACAO");
    l.soroLib = qrLiberacao.value(QStringLiteral("SOROLIB")).toInt();
    l.peso = qrLiberacao.value(QStringLiteral("PESO")).toDouble();
    l.codProduto = qrLiberacao.value(QStringLiteral("CODPRODUTO")).toInt();
    return l;
}

bool TEtiqLiberacao::imprime(ReportRunner::Device device, bool dialogo)
{
    if (!DMRel || !DMRel->carrega(QStringLiteral("EtiqLiberacao")))
        return false;
    DMRel->registraPipeline(m_pipeline);
    etiquetaisbt::aplica(DMRel->Relatorio, qrLiberacao.value(QStringLiteral("NBOLSA")).toInt(),
                         qrLiberacao.value(QStringLiteral("DATADOACAO")).toDate());
    // The texts and the discard flag are computed once and captured by value, so the band callback
    // never reads the dataset while the report runs.
    const TextosEtiqLiberacao t =
        textosEtiqLiberacao(qrLiberacao.value(QStringLiteral("DATADOACAO")).toDate(), sorologia);
    // a unit born discarded (the plasma left by a cryoprecipitate) is never labelled as fit for use
    const bool descartado =
        qrLiberacao.value(QStringLiteral("SITUACAO")).toString().trimmed() == QLatin1String("Descartado");
    // The callback for band 0 rewrites four labels. ppRodape gets the discarded footer only when
    // the trimmed SITUACAO is exactly "Descartado", compared case-sensitively.
    DMRel->Relatorio.setBeforeBand(0, [t, descartado](ReportContext &c) {
        c.setText(QStringLiteral("ppLabel33"), t.solucao);
        c.setText(QStringLiteral("ppExame_Titulo"), t.exameTitulo);
        c.setText(QStringLiteral("ppExame_Texto"), t.exameTexto);
        c.setText(QStringLiteral("ppRodape"), descartado ? kRodapeDescartado : kRodapeLiberado);
    });
    return DMRel->imprime(device, dialogo);
}
