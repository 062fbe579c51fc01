/*
 * Holds the helpers shared by the catalog panels: plan conversion, template lookup by name, list
 * keys and name lookups.
 */
#include "PlanoDoCatalogo.h"

#include "core/DataModule.h"
#include "db/Query.h"

namespace catalogo {

PlanoRelatorio paraPlano(const PlanoCatalogo &p)
{
    PlanoRelatorio r;
    r.erro = p.erro;
    r.modelo = p.modelo;
    r.vazio = p.msgVazio;
    r.textos = p.elementos;
    if (p.erro.isEmpty())
        r.fontes = {{p.pipeline, p.sql, p.params, p.iniciais}};
    return r;
}

int indiceModelo(const QStringList &modelos, const QString &modelo)
{
    for (int i = 0; i < modelos.size(); ++i)
        if (modelos.at(i).compare(modelo, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int codigo(const Filtros &f, const QString &chave)
{
    const QVariant v = f.value(chave);
    // A missing key, a negative value or a text that does not convert to a number all give 0.
    return v.isNull() ? 0 : qMax(0, v.toInt());
}

QString nomeDe(const char *sql, int codigo)
{
    if (codigo <= 0 || !DM)
        return {};
    db::Query q(DM->Transacao1, QString::fromLatin1(sql));
    q.bind(QStringLiteral("xCodigo"), codigo).open();
    // No matching row gives an empty name.
    return q.eof() ? QString() : q.value(0).toString();
}

} // namespace catalogo
