#include "RelSorologia.h"

namespace {

// results that are not negative
const char *const kNaoNegativos =
    "r.RESULTADO in ('Positivo', 'Indeterminado', 'Inconclusivo', 'Fracamente Reativo', 'Reagente', 'DETECTÁVEL', 'SS')";

} // namespace

RelSorolPositiva::RelSorolPositiva() : m_qr(novaConsulta(QStringLiteral("SorolP"), true)) {}

QString RelSorolPositiva::textoFiltro(Opcao opcao)
{
    return opcao == Opcao::AguardandoSegunda ? QStringLiteral("Bolsas Aguardando 2º Amostra") : QString();
}

PedidoRelatorio RelSorolPositiva::abre(const Filtro &f)
{
    // fixed pieces of condition; the values are parameters
    const QString data = f.base == Base::DataDoacao ? QStringLiteral("d.DATADOACAO between :xData1 and :xData2")
                                                    : QStringLiteral("d.DATASOROLOGIA between :xData1 and :xData2");
    QString periodo;
    switch (f.opcao) {
    case Opcao::Todas:
    case Opcao::PrimeirasAmostras:
        periodo = f.base == Base::DataDoacao
            ? data
            : QStringLiteral("(d.DATASOROLOGIA between :xData1 and :xData2 or d.DATASOROLOGIA2 between :xData1 and :xData2)");
        if (f.opcao == Opcao::PrimeirasAmostras)
            periodo += QStringLiteral(" and r.AMOSTRA = 1");
        break;
    case Opcao::AguardandoSegunda:
        periodo = QStringLiteral("d.SSOROLOGIA = 'AG' and d.SEGUNDAAMOSTRA = 'S' and ") + data;
        break;
    }
    const QString de = QStringLiteral(
        "from SOROLOGIARESPOSTA r join DOACOES d on d.CONTROLE = r.CODDOACAO "
        "join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR join SOROLOGIA s on s.CODSOROLOGIA = r.CODSOROLOGIA "
        "where %1 and cast(r.CODSOROLOGIA as varchar(11)) like :xExame and %2 ")
                           .arg(QString::fromUtf8(kNaoNegativos), periodo);
    // the expiry of the donation's red cells, one row per result line
    m_qr.close();
    m_qr.setSelectSql(QStringLiteral("select d.DATADOACAO, d.NBOLSA, p.NOME, r.AMOSTRA, s.EXAME, r.VLRDO, r.VLRCO, "
                                     "r.RESULTADO, (select first 1 e.VALIDADE from ESTOQUE e where e.CODDOACAO = d.CONTROLE "
                                     "and e.CODPRODUTO = 2 order by e.CODESTOQUE) as VALIDADE ")
                      + de + QStringLiteral("order by d.NBOLSA, r.AMOSTRA, s.EXAME"));
    m_qr.setParam(QStringLiteral("xData1"), f.d1);
    m_qr.setParam(QStringLiteral("xData2"), f.d2);
    m_qr.setParam(QStringLiteral("xExame"), padraoCodigo(f.exame));
    m_qr.open();

    PedidoRelatorio p;
    p.modelo = QStringLiteral("SorolPositivas");
    p.msgVazio = QStringLiteral("Não há dados para apresentar nesta Data!");
    p.vazio = m_qr.isEmpty();
    p.pipelines << pipeline(QStringLiteral("SorolP"));
    if (!p.vazio) {
        // bags listed: the changes of bag number along the ordered rows
        int bolsas = 0;
        QVariant anterior;
        m_qr.fetchAll();
        for (m_qr.first(); !m_qr.eof(); m_qr.next()) {
            const QVariant b = m_qr.value(QStringLiteral("NBOLSA"));
            if (bolsas == 0 || b != anterior)
                ++bolsas;
            anterior = b;
        }
        m_qr.first();
        p.defineElemento(QStringLiteral("ppTotalBolsas"), QString::number(bolsas));
    }
    p.defineElemento(QStringLiteral("ppPeriodo"), textoPeriodo(f.d1, f.d2));
    p.defineElemento(QStringLiteral("ppFiltro"), textoFiltro(f.opcao));
    return p;
}

RelSorolLib::RelSorolLib() : m_qr(novaConsulta(QStringLiteral("RelSoroLib"), true))
{
    m_qr.setSelectSql(QStringLiteral(
        "select d.DATADOACAO, d.NBOLSA, p.NOME, d.DATASOROLIB from DOACOES d "
        "join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR "
        "where d.DATASOROLIB between :xData1 and :xData2 and d.SSOROLOGIA = 'L' order by d.NBOLSA"));
}

PedidoRelatorio RelSorolLib::abre(const QDate &d1, const QDate &d2)
{
    m_qr.close();
    m_qr.setParam(QStringLiteral("xData1"), d1);
    m_qr.setParam(QStringLiteral("xData2"), d2);
    m_qr.open();
    PedidoRelatorio p;
    p.modelo = QStringLiteral("SorolLiberedas");
    p.msgVazio = QStringLiteral("Não há dados para apresentar nesta Data!");
    p.vazio = m_qr.isEmpty();
    p.pipelines << pipeline(QStringLiteral("RelSoroLib"));
    p.defineElemento(QStringLiteral("ppPeriodo"), textoPeriodo(d1, d2));
    return p;
}

RelMapaSorologico::RelMapaSorologico()
    : m_mapa(novaConsulta(QStringLiteral("Mapa"), true)), m_mapaP(novaConsulta(QStringLiteral("MapaP"), true))
{
    m_mapaP.setSelectSql(QStringLiteral(
        "select * from MAPA_SOROLOGICO(:xDataSorol, :xAmostra, :xBolsaInicial, :xBolsaFinal, :xTipo) order by NBOLSA"));
}

QString RelMapaSorologico::textoDataDoacao(const Filtro &f)
{
    const QString base = f.porBolsas
        ? QStringLiteral("Da Bolsa Nº %1 à %2").arg(f.bolsaInicial).arg(f.bolsaFinal)
        : QString();
    if (f.opcao == Opcao::LancarDados)
        return f.porBolsas ? base : QStringLiteral("Data Doação: ") + f.data.toString(QStringLiteral("dd/MM/yyyy"));
    return (f.amostra == 2 ? QStringLiteral("2º Amostra") : QStringLiteral("1º Amostra"))
        + (f.porBolsas ? QStringLiteral(" - ") + base
                       : QStringLiteral(" - Data Lançamento: ") + f.data.toString(QStringLiteral("dd/MM/yyyy")));
}

PedidoRelatorio RelMapaSorologico::abre(const Filtro &f)
{
    PedidoRelatorio p;
    if (f.opcao == Opcao::LancarDados) {
        m_mapa.close();
        m_mapa.setSelectSql(QStringLiteral("select d.NBOLSA, p.NOME from DOACOES d join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR "
                                           "where d.SCOLETA = 'L' and d.SSOROLOGIA = 'AG' and d.NBOLSA > 0 and ")
                            + (f.porBolsas ? QStringLiteral("d.NBOLSA between :xBolsa1 and :xBolsa2")
                                           : QStringLiteral("d.DATADOACAO = :xData"))
                            + QStringLiteral(" order by d.NBOLSA"));
        if (f.porBolsas) {
            m_mapa.setParam(QStringLiteral("xBolsa1"), f.bolsaInicial);
            m_mapa.setParam(QStringLiteral("xBolsa2"), f.bolsaFinal);
        } else {
            m_mapa.setParam(QStringLiteral("xData"), f.data);
        }
        m_mapa.open();
        p.modelo = QStringLiteral("MapaSorologico");
        p.msgVazio = QStringLiteral("Não há dados para apresentar nesta Data!");
        p.vazio = m_mapa.isEmpty();
        p.pipelines << pipeline(QStringLiteral("Mapa"));
    } else {
        m_mapaP.close();
        m_mapaP.setParam(QStringLiteral("xDataSorol"), f.data);
        m_mapaP.setParam(QStringLiteral("xAmostra"), f.amostra == 2 ? 2 : 1);
        m_mapaP.setParam(QStringLiteral("xBolsaInicial"), f.bolsaInicial);
        m_mapaP.setParam(QStringLiteral("xBolsaFinal"), f.bolsaFinal);
        m_mapaP.setParam(QStringLiteral("xTipo"), f.porBolsas ? QStringLiteral("B") : QStringLiteral("D"));
        m_mapaP.open();
        p.modelo = f.opcao == Opcao::Preenchido ? QStringLiteral("MapaSorologico2") : QStringLiteral("MapaSorologico3");
        p.msgVazio = QStringLiteral("Não há dados para apresentar para esta Campanha e Data!");
        p.vazio = m_mapaP.isEmpty();
        p.pipelines << pipeline(QStringLiteral("MapaP"));
    }
    p.defineElemento(QStringLiteral("ppDataDoacao"), textoDataDoacao(f));
    return p;
}
