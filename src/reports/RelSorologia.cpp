/*
 * Builds the plans of the serology reports: non-negative results, donations released by serology,
 * and the serological map, with each query made of fixed condition pieces and every value bound as
 * a parameter. totalBolsas counts the bags of a fetched result of the non-negative report. The
 * map's heading text follows the same filter that chooses its query.
 */
#include "RelSorologia.h"

namespace {

// results that are not negative
const char *const kNaoNegativos =
    "r.RESULTADO in ('Positivo', 'Indeterminado', 'Inconclusivo', 'Fracamente Reativo', 'Reagente', 'DETECTÁVEL', 'SS')";

} // namespace

QString RelSorolPositiva::textoFiltro(Opcao opcao)
{
    // Only the waiting-for-second-sample option adds a filter line to the heading; the others
    // print it empty.
    return opcao == Opcao::AguardandoSegunda ? QStringLiteral("Bolsas Aguardando 2º Amostra") : QString();
}

PlanoCatalogo RelSorolPositiva::plano(const Filtro &f)
{
    // fixed pieces of condition; the values are parameters
    const QString data = f.base == Base::DataDoacao ? QStringLiteral("d.DATADOACAO between :xData1 and :xData2")
                                                    : QStringLiteral("d.DATASOROLOGIA between :xData1 and :xData2");
    QString periodo;
    switch (f.opcao) {
    case Opcao::Todas:
    case Opcao::PrimeirasAmostras:
        // By serology date, a result is included when either the first or the second serology date
        // falls in the period, so a donation whose DATASOROLOGIA2 is in the period appears even if
        // its first serology is not.
        periodo = f.base == Base::DataDoacao
            ? data
            : QStringLiteral("(d.DATASOROLOGIA between :xData1 and :xData2 or d.DATASOROLOGIA2 between :xData1 and :xData2)");
        // First samples keeps the same period and adds only sample 1.
        if (f.opcao == Opcao::PrimeirasAmostras)
            periodo += QStringLiteral(" and r.AMOSTRA = 1");
        break;
    case Opcao::AguardandoSegunda:
        // Waiting donations: serology still awaiting ("AG") with a second sample asked for, plus
        // the chosen date.
        periodo = QStringLiteral("d.SSOROLOGIA = 'AG' and d.SEGUNDAAMOSTRA = 'S' and ") + data;
        break;
    }
    PlanoCatalogo p;
    p.modelo = QStringLiteral("SorolPositivas");
    p.msgVazio = QStringLiteral("Não há dados para apresentar nesta Data!");
    p.pipeline = QStringLiteral("SorolP");
    p.iniciais = true;
    // the expiry of the donation's red cells, one row per result line
    p.sql = QStringLiteral("select d.DATADOACAO, d.NBOLSA, p.NOME, r.AMOSTRA, s.EXAME, r.VLRDO, r.VLRCO, r.RESULTADO, "
                           "(select first 1 e.VALIDADE from ESTOQUE e where e.CODDOACAO = d.CONTROLE "
                           "and e.CODPRODUTO = 2 order by e.CODESTOQUE) as VALIDADE "
                           "from SOROLOGIARESPOSTA r join DOACOES d on d.CONTROLE = r.CODDOACAO "
                           "join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR "
                           "join SOROLOGIA s on s.CODSOROLOGIA = r.CODSOROLOGIA "
                           "where %1 and cast(r.CODSOROLOGIA as varchar(11)) like :xExame and %2 "
                           "order by d.NBOLSA, r.AMOSTRA, s.EXAME")
                .arg(QString::fromUtf8(kNaoNegativos), periodo);
    // Exame 0 gives "%", which matches every code cast to text; exame 12 gives "12", which has no
    // wildcard and so matches code 12 only.
    p.params = {{QStringLiteral("xData1"), f.d1}, {QStringLiteral("xData2"), f.d2},
                {QStringLiteral("xExame"), padraoCodigo(f.exame)}};
    p.elementos = {{QStringLiteral("ppPeriodo"), textoPeriodo(f.d1, f.d2)},
                   {QStringLiteral("ppFiltro"), textoFiltro(f.opcao)}};
    return p;
}

int RelSorolPositiva::totalBolsas(db::Dataset &ds)
{
    // Counts runs of equal NBOLSA in the order the rows arrive, which the query sorts by bag, so
    // bags 10, 10, 11, 13, 13 give 3.
    int bolsas = 0;
    QVariant anterior;
    // Every row is fetched before counting, and the dataset is put back on its first row
    // afterwards for printing.
    ds.fetchAll();
    for (ds.first(); !ds.eof(); ds.next()) {
        const QVariant b = ds.value(QStringLiteral("NBOLSA"));
        // The first row always counts, even when its bag is null and so equal to the empty
        // 'anterior'.
        if (bolsas == 0 || b != anterior)
            ++bolsas;
        anterior = b;
    }
    ds.first();
    return bolsas;
}

PlanoCatalogo RelSorolLib::plano(const QDate &d1, const QDate &d2)
{
    PlanoCatalogo p;
    p.modelo = QStringLiteral("SorolLiberedas");
    p.msgVazio = QStringLiteral("Não há dados para apresentar nesta Data!");
    p.pipeline = QStringLiteral("RelSoroLib");
    p.iniciais = true;
    // Only donations whose serology is released ("L"), filtered by the release date, not by the
    // donation date.
    p.sql = QStringLiteral("select d.DATADOACAO, d.NBOLSA, p.NOME, d.DATASOROLIB from DOACOES d "
                           "join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR "
                           "where d.DATASOROLIB between :xData1 and :xData2 and d.SSOROLOGIA = 'L' order by d.NBOLSA");
    p.params = {{QStringLiteral("xData1"), d1}, {QStringLiteral("xData2"), d2}};
    p.elementos = {{QStringLiteral("ppPeriodo"), textoPeriodo(d1, d2)}};
    return p;
}

QString RelMapaSorologico::textoDataDoacao(const Filtro &f)
{
    // With sample 2 and bags 100 to 150 this gives "2º Amostra - Da Bolsa Nº 100 à 150"; the work
    // sheet names no sample.
    const QString b1 = QString::number(f.bolsaInicial), b2 = QString::number(f.bolsaFinal);
    const QString data = f.data.toString(QStringLiteral("dd/MM/yyyy"));
    if (f.opcao == Opcao::LancarDados)
        return f.porBolsas ? QStringLiteral("Da Bolsa Nº ") + b1 + QStringLiteral(" à ") + b2
                           : QStringLiteral("Data Doação: ") + data;
    return (f.amostra == 2 ? QStringLiteral("2º Amostra") : QStringLiteral("1º Amostra"))
        + (f.porBolsas ? QStringLiteral(" - Da Bolsa Nº ") + b1 + QStringLiteral(" à ") + b2
                       : QStringLiteral(" - Data Lançamento: ") + data);
}

PlanoCatalogo RelMapaSorologico::plano(const Filtro &f)
{
    PlanoCatalogo p;
    p.iniciais = true;
    if (f.opcao == Opcao::LancarDados) {
        p.modelo = QStringLiteral("MapaSorologico");
        p.msgVazio = QStringLiteral("Não há dados para apresentar nesta Data!");
        p.pipeline = QStringLiteral("Mapa");
        // The work sheet lists collected donations with serology still awaiting and a bag number
        // above 0, by bag range or by donation date.
        p.sql = QStringLiteral("select d.NBOLSA, p.NOME from DOACOES d join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR "
                               "where d.SCOLETA = 'L' and d.SSOROLOGIA = 'AG' and d.NBOLSA > 0 and ")
            + (f.porBolsas ? QStringLiteral("d.NBOLSA between :xBolsa1 and :xBolsa2") : QStringLiteral("d.DATADOACAO = :xData"))
            + QStringLiteral(" order by d.NBOLSA");
        if (f.porBolsas)
            p.params = {{QStringLiteral("xBolsa1"), f.bolsaInicial}, {QStringLiteral("xBolsa2"), f.bolsaFinal}};
        else
            p.params = {{QStringLiteral("xData"), f.data}};
    } else {
        p.modelo = f.opcao == Opcao::Preenchido ? QStringLiteral("MapaSorologico2") : QStringLiteral("MapaSorologico3");
        p.msgVazio = QStringLiteral("Não há dados para apresentar para esta Campanha e Data!");
        p.pipeline = QStringLiteral("MapaP");
        p.sql = QStringLiteral(
            "select * from MAPA_SOROLOGICO(:xDataSorol, :xAmostra, :xBolsaInicial, :xBolsaFinal, :xTipo) order by NBOLSA");
        // The stored procedure always gets all five values; 'xTipo' tells it whether the bags
        // ("B") or the date ("D") apply, and any sample other than 2 is sent as 1.
        p.params = {{QStringLiteral("xDataSorol"), f.data},
                    {QStringLiteral("xAmostra"), f.amostra == 2 ? 2 : 1},
                    {QStringLiteral("xBolsaInicial"), f.bolsaInicial},
                    {QStringLiteral("xBolsaFinal"), f.bolsaFinal},
                    {QStringLiteral("xTipo"), f.porBolsas ? QStringLiteral("B") : QStringLiteral("D")}};
    }
    // The heading text follows the same choice of sample and bags-or-date as the query.
    p.elementos = {{QStringLiteral("ppDataDoacao"), textoDataDoacao(f)}};
    return p;
}
