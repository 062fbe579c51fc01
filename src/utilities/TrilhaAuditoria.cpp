/*
 * Reads a bag's audit trail and describes it in readable text. leTrilha finds the latest donation
 * with the bag number, then reads up to limite AUDITORIA rows for that donation in the order they
 * were recorded. descricaoCampo, descricaoJanela and descricaoValor turn the recorded codes into
 * the text the window and the report show. Each of them falls back to the raw value when it has no
 * better name.
 */
#include "TrilhaAuditoria.h"

#include "core/Funcoes.h"
#include "core/Menu.h"
#include "db/Query.h"

TrilhaBolsa leTrilha(db::Transaction &tr, int nBolsa, int limite)
{
    TrilhaBolsa t;
    t.nBolsa = nBolsa;
    // A number of 0 or less returns at once, with codDoacao 0 and no lines.
    if (nBolsa <= 0)
        return t;
    {
        // "first 1" with "order by d.CONTROLE desc" means that when several donations share a bag
        // number, the one with the highest CONTROLE wins.
        db::Query q(tr, QStringLiteral("select first 1 d.CONTROLE, d.DATADOACAO, p.NOME from DOACOES d "
                                       "join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR "
                                       "where d.NBOLSA = :xNBolsa order by d.CONTROLE desc"));
        q.bind(QStringLiteral("xNBolsa"), nBolsa).open();
        // When no donation has this number, codDoacao stays 0, which callers treat as "not found".
        if (q.eof())
            return t;
        t.codDoacao = q.value(0).toInt();
        t.dataDoacao = q.value(1).toDate();
        t.iniciaisDoador = IniciaisdoNome(q.value(2).toString());
    }
    // limite is placed into the SQL text with a floor of 1, so 0 or a negative value reads a
    // single row.
    db::Query q(tr, QStringLiteral(
        "select first %1 a.DATAHORA, a.CODDOACAO, a.CODESTOQUE, pr.DESCRICAO, a.CAMPO, a.VALOR_ANTERIOR, "
        "a.VALOR_NOVO, a.USUARIO, a.JANELA, a.ESTACAO from AUDITORIA a "
        "left join PRODUTOS pr on pr.CODPRODUTO = a.CODPRODUTO "   // recorded: a deleted unit keeps its product
        "where a.CODDOACAO = :xDoacao order by a.ID_AUDITORIA").arg(qMax(1, limite)));
    // Rows come in ID_AUDITORIA order, and each text column is trimmed; a null product (no
    // matching PRODUTOS row) becomes an empty string.
    for (q.bind(QStringLiteral("xDoacao"), t.codDoacao).open(); !q.eof(); q.next()) {
        LinhaTrilha l;
        l.quando = q.value(0).toDateTime();
        l.codDoacao = q.value(1).toInt();
        l.codEstoque = q.value(2).toInt();
        l.produto = q.value(3).toString().trimmed();
        l.campo = q.value(4).toString().trimmed();
        l.anterior = q.value(5).toString().trimmed();
        l.novo = q.value(6).toString().trimmed();
        l.usuario = q.value(7).toString().trimmed();
        l.janela = q.value(8).toString().trimmed();
        l.estacao = q.value(9).toString().trimmed();
        t.linhas << l;
    }
    return t;
}

QString descricaoCampo(const QString &campo)
{
    static const QHash<QString, QString> nomes = {
        {QStringLiteral("STRIAGEM"), QStringLiteral("Triagem")},
        {QStringLiteral("SCOLETA"), QStringLiteral("Coleta")},
        {QStringLiteral("STIPAGEM"), QStringLiteral("Imunohematologia")},
        {QStringLiteral("SFRACIONAMENTO"), QStringLiteral("Fracionamento")},
        {QStringLiteral("SSOROLOGIA"), QStringLiteral("Sorologia")},
        {QStringLiteral("STATUS"), QStringLiteral("Situação da Doação")},
        {QStringLiteral("SITUACAO"), QStringLiteral("Situação do Produto")}};
    // The lookup ignores case, and unknown fields are returned as given. For example, "stipagem"
    // gives "Imunohematologia", while "OUTRO" stays "OUTRO".
    return nomes.value(campo.toUpper(), campo);
}

QString descricaoJanela(const QString &janela)
{
    if (janela.isEmpty())
        return QString();
    // Collects the title of every menu command that opens this window, with its accelerator
    // removed. Exactly one match gives that title; none or several give the recorded name.
    QStringList titulos;
    for (const MenuGroup &g : menuPrincipal())
        for (const MenuCommand &c : g.commands)
            if (!c.window.isEmpty() && c.window == janela)
                titulos << semAcelerador(c.title).trimmed();
    // a window several commands open (one per sector, per report) is named as recorded
    return titulos.size() == 1 ? titulos.first() : janela;
}

QString descricaoValor(const QString &campo, const QString &valor)
{
    // Product situations are shown exactly as recorded.
    if (campo.compare(QLatin1String("SITUACAO"), Qt::CaseInsensitive) == 0)
        return valor;
    static const QHash<QString, QString> nomes = {{QStringLiteral("AG"), QStringLiteral("AG - Aguardando")},
                                                  {QStringLiteral("L"), QStringLiteral("L - Liberado")},
                                                  {QStringLiteral("IP"), QStringLiteral("IP - Inapto Provisório")},
                                                  {QStringLiteral("ID"), QStringLiteral("ID - Inapto Definitivo")}};
    // Other values are matched with case: "L" gives "L - Liberado", but "l" is returned unchanged.
    return nomes.value(valor, valor);
}
