/*
 * Keeps the lot and expiry of each reagent in the single row 1 of REAGENTES and builds the plans
 * of the immunohaematology reports. One fixed list maps each reagent to its two columns and its
 * two sheet elements; le reads every column in that order, salva writes back only the fields that
 * differ from a previous reading, and plano adds the lots to the work sheet's elements from the
 * filter's Reagentes. The window edits, salva persists, and the command path reads them through le
 * before plano.
 */
#include "RelImuno.h"

#include "core/Messages.h"
#include "core/TextoErro.h"
#include "db/Query.h"
#include "db/WriteGuard.h"

const std::array<Reagentes::Reagente, Reagentes::kQtd> &Reagentes::lista()
{
    // Index i ties lote[i], validade[i] and the positions in le's select (lot at 2*i, expiry at
    // 2*i+1); Anti-AB has no sheet elements, and plano skips it by its null elLote.
    static const std::array<Reagente, kQtd> l = {{
        {"Anti-A", "LOTEA", "VALIDADEA", "ppAL", "ppAV"},
        {"Anti-B", "LOTEB", "VALIDADEB", "ppBL", "ppBV"},
        {"Anti-AB", "LOTEAB", "VALIDADEAB", nullptr, nullptr}, // kept, not printed
        {"Anti-D", "LOTED", "VALIDADED", "ppDL", "ppDV"},
        {"Ctr. RH", "LOTERH", "VALIDADERH", "ppRHL", "pPRHV"},
        {"Revercel", "LOTER", "VALIDADER", "ppRL", "ppRV"},
        {"Triacel", "LOTET", "VALIDADET", "ppTL", "ppTV"},
        {"Controcel", "LOTEC", "VALIDADEC", "ppCL", "ppCV"},
        {"BIO PEG", "LOTEAL", "VALIDADEAL", "ppBiopeg", "ppBiopegV"},
        {"Humano", "LOTEH", "VALIDADEH", "ppHL", "ppHV"},
    }};
    return l;
}

Reagentes Reagentes::le(db::Transaction &tr)
{
    Reagentes r;
    QStringList cols;
    for (const Reagente &g : lista())
        cols << QString::fromLatin1(g.colLote) << QString::fromLatin1(g.colValid);
    // Column names come from the fixed list, so they are built into the SQL text; only row 1 is
    // ever read.
    db::Query q(tr, QStringLiteral("select %1 from REAGENTES where ID = 1").arg(cols.join(QStringLiteral(", "))));
    q.open();
    // With no row, every lot and expiry stays empty.
    if (!q.eof())
        for (int i = 0; i < kQtd; ++i) {
            r.lote[i] = q.value(2 * i).toString();
            r.validade[i] = q.value(2 * i + 1).toString();
        }
    return r;
}

bool Reagentes::salva(db::Transaction &tr, const Reagentes &antes) const
{
    // only the columns changed here, so two stations editing different reagents both keep theirs
    QStringList sets;
    QList<QPair<QString, QString>> valores;
    for (int i = 0; i < kQtd; ++i) {
        if (lote[i] != antes.lote[i])
            valores.append({QString::fromLatin1(lista()[i].colLote), lote[i]});
        if (validade[i] != antes.validade[i])
            valores.append({QString::fromLatin1(lista()[i].colValid), validade[i]});
    }
    // Nothing changed means nothing is written and nothing committed, and the call still succeeds.
    if (valores.isEmpty())
        return true;
    try {
        db::WriteGuard guarda(tr);
        {
            // Creates row 1 when missing, so the update below always has its row.
            db::Query existe(tr, QStringLiteral("select count(*) from REAGENTES where ID = 1"));
            existe.open();
            if (existe.value(0).toInt() == 0) {
                db::Query ins(tr, QStringLiteral("insert into REAGENTES (ID) values (1)"));
                ins.exec();
            }
        }
        for (const auto &v : valores)
            sets << QStringLiteral("%1 = :x%1").arg(v.first); // column names from the fixed list
        db::Query up(tr, QStringLiteral("update REAGENTES set %1 where ID = 1").arg(sets.join(QStringLiteral(", "))));
        for (const auto &v : valores)
            up.bind(QStringLiteral("x") + v.first, v.second.isEmpty() ? QVariant() : QVariant(v.second));
        up.exec();
        // The commit comes after the update, so an error thrown before it never reaches the commit
        // and falls into the catches below.
        guarda.commit();
        return true;
    } catch (const db::DbError &e) {
        // Errors are shown to the user and reported as false instead of being thrown.
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + QString::fromUtf8(e.what()));
    }
    return false;
}

PlanoCatalogo RelMapaImuno::plano(const Filtro &f)
{
    PlanoCatalogo p;
    // The work sheet and the filled map print initials; the groups per day do not.
    switch (f.opcao) {
    case Opcao::LancarDados:
        p.modelo = f.modelo == Modelo::Manual ? QStringLiteral("MapaImuno_Manual") : QStringLiteral("MapaImuno");
        p.pipeline = QStringLiteral("MapaImuno");
        p.iniciais = true;
        p.sql = QStringLiteral("select NBOLSA, NOME, TIPOSOLUBILIDADE from MAPA_IMUNOHEMATO(:xData1, :xData2) order by NBOLSA");
        break;
    case Opcao::Preenchido:
        p.modelo = QStringLiteral("MapaImuno2");
        p.pipeline = QStringLiteral("MapaImunoP");
        p.iniciais = true;
        p.sql = QStringLiteral(
            "select d.NBOLSA, p.NOME, g.DESCRICAO as GRUPO, rh.DESCRICAO as RH, d.DFRACO, d.ANTICORPO1 as PAI1, "
            "d.ANTICORPO2 as PAI2, d.STIPAGEM, d.TESTESOLUBILIDADE, d.TIPOSOLUBILIDADE, u.USUARIO as USUARIOTIPAGEM "
            "from DOACOES d join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR "
            "join GRUPOSANGUINEO g on g.CONTROLE = d.GRUPOSANGUINEO join FATORRH rh on rh.CONTROLE = d.FATORRH "
            "join USUARIOS u on u.CODUSUARIO = d.OP_TIPAGEM "
            "where d.DATAIMUNO between :xData1 and :xData2 order by d.NBOLSA");
        break;
    case Opcao::ImunoGS:
        p.modelo = QStringLiteral("ImunoGS");
        p.pipeline = QStringLiteral("ImunoGS");
        p.sql = QStringLiteral(
            "select DATADOACAO, sum(AP) as AP, sum(AN) as AN, sum(BP) as BP, sum(BN) as BN, sum(ABP) as ABP, "
            "sum(ABN) as ABN, sum(OP) as OP, sum(ONG) as ONG, sum(AP + AN + BP + BN + ABP + ABN + OP + ONG) as TOTAL "
            "from DOACOES_GS(:xData1, :xData2) group by DATADOACAO order by DATADOACAO");
        break;
    }
    // All three queries take the same period parameters.
    p.params = {{QStringLiteral("xData1"), f.d1}, {QStringLiteral("xData2"), f.d2}};
    p.msgVazio = QStringLiteral("Não há dados para apresentar nesta Data!");
    p.elementos = {{QStringLiteral("ppDataDoacao"), textoPeriodo(f.d1, f.d2)}};
    // Only the work sheet prints reagent lots, expiries and supplier.
    if (f.opcao == Opcao::LancarDados) {
        for (int i = 0; i < Reagentes::kQtd; ++i) {
            const Reagentes::Reagente &g = Reagentes::lista()[i];
            if (!g.elLote)
                continue; // Anti-AB: kept, not printed
            p.elementos.append({QString::fromLatin1(g.elLote), f.reagentes.lote[i]});
            p.elementos.append({QString::fromLatin1(g.elValid), f.reagentes.validade[i]});
        }
        p.elementos.append({QStringLiteral("ppFornecedor"), f.fabricante});
    }
    return p;
}
