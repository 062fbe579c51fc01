/*
 * Keeps one donation's stock rows and the label pipeline bound to them. The constructor sets the
 * query and registers the pipeline. abre reruns the query with new parameters. imprime loads the
 * template and prints the rows that are loaded. The destructor unbinds the pipeline only while the
 * report still holds this instance.
 */
#include "EtiqFraciona.h"

TEtiqFraciona::TEtiqFraciona(db::Transaction &tr)
    : qrFracEstoque(tr), EtiqFraciona(QStringLiteral("EtiqFraciona"), &qrFracEstoque, true)
{
    qrFracEstoque.setObjectName(QStringLiteral("qrFracEstoque"));
    // The sequence is compared as text with like, so "%" matches every sequence, while a plain
    // number such as "2" matches only sequence 2.
    qrFracEstoque.setSelectSql(QStringLiteral(
        "select e.*, pr.Sigla || ' - ' || pr.Descricao as Produtos, pr.Descricao, pr.Sigla, "
        "d.DataDoacao, d.NBolsa, d.BolsaSeguimento "
        "from Estoque e join Produtos pr on pr.CodProduto = e.CodProduto "
        "join Doacoes d on d.Controle = e.CodDoacao "
        "where e.CodDoacao = :xCodDoacao and cast(e.SeqFraciona as varchar(11)) like :xSeq "
        "order by pr.Sigla, e.CodEstoque"));
    if (DMRel)
        DMRel->registraPipeline(&EtiqFraciona);
}

TEtiqFraciona::~TEtiqFraciona()
{
    // Unbinding only when the bound pipeline is this one keeps the binding of any later instance
    // that registered under the same name.
    if (DMRel && DMRel->Relatorio.pipeline(EtiqFraciona.name()) == &EtiqFraciona)
        DMRel->Relatorio.unbindPipeline(EtiqFraciona.name());
    qrFracEstoque.close();
}

bool TEtiqFraciona::abre(int codDoacao, const QString &seq)
{
    qrFracEstoque.close();
    qrFracEstoque.setParam(QStringLiteral("xCodDoacao"), codDoacao);
    qrFracEstoque.setParam(QStringLiteral("xSeq"), seq);
    qrFracEstoque.open();
    // The three joined product columns lose the required flag. The index check skips any of them
    // the query did not return.
    for (const char *f : {"PRODUTOS", "DESCRICAO", "SIGLA"})
        if (qrFracEstoque.fieldIndex(QLatin1String(f)) >= 0)
            qrFracEstoque.setRequired(QLatin1String(f), false);
    return !qrFracEstoque.isEmpty();
}

void TEtiqFraciona::fecha() { qrFracEstoque.close(); }

bool TEtiqFraciona::imprime()
{
    if (!DMRel || !DMRel->carrega(QStringLiteral("EtiqFraciona")))
        return false;
    DMRel->registraPipeline(&EtiqFraciona);
    return DMRel->imprime(ReportRunner::Device::Printer, false);
}
