/*
 * Builds test data straight in the database and drives the widgets as a user would. The row
 * builders take a code from a DM generator, bind it with the caller's values into an insert, and
 * commit retaining on the given transaction, so the row is visible while that transaction stays
 * open for the windows that share it. trilhaAuditoria reads with a transaction of its own.
 * abreDoMenu applies the given tags to the menu before looking up the command, so whether the
 * window opens depends only on those tags.
 */
#include "Helpers.h"

#include "core/Janelas.h"
#include "core/Senha.h"
#include "core/Menu.h"
#include "core/MenuPrincipal.h"
#include "db/Query.h"

#include <QAction>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace aux {

// Each hash entry becomes a named parameter, so the keys must match the :names in sql; an empty
// hash runs the statement as written.
void exec(const QString &sql, const QVariantHash &params, db::Transaction &tr)
{
    db::Query q(tr, sql);
    for (auto i = params.cbegin(); i != params.cend(); ++i)
        q.setParam(i.key(), i.value());
    q.exec();
    // commitRetaining keeps tr open after the commit, so a window that works on the same
    // transaction goes on using it and sees the new row.
    tr.commitRetaining();
}

QStringList trilhaAuditoria(int codDoacao)
{
    // a transaction of its own: what the windows' transactions hold is not disturbed
    db::Transaction tr(DM->Cruorix, QStringLiteral("trilha"));
    db::Query q(tr, QStringLiteral("select TABELA, CODESTOQUE, CAMPO, VALOR_ANTERIOR, VALOR_NOVO, JANELA "
                                   "from AUDITORIA where CODDOACAO = :x order by ID_AUDITORIA"));
    QStringList out;
    // The rows come in ID_AUDITORIA order, which gives the oldest first.
    for (q.bind(QStringLiteral("x"), codDoacao).open(); !q.eof(); q.next()) {
        QString tabela = q.value(0).toString().trimmed();
        // A null CODESTOQUE means the row is not a stock unit's, so only the table name heads it.
        if (!q.value(1).isNull())
            tabela += QLatin1Char(' ') + q.value(1).toString();
        // Each field is trimmed before the join, so trailing blanks in the stored values do not
        // reach the line.
        out << QStringList {tabela, q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                            q.value(4).toString().trimmed(), q.value(5).toString().trimmed()}
                   .join(QLatin1Char('|'));
    }
    q.close();
    tr.commit();
    return out;
}

int criaUsuario(const QString &nome, const QString &senha, const QString &tags, const QString &setor, bool coleta)
{
    // The code is drawn from the CODUSUARIO generator before the insert, so it can be returned
    // without reading the row back.
    const int cod = int(DM->GetGenID(QStringLiteral("CODUSUARIO")));
    // The password is stored as hashSenha gives it and the tags go through DM->EmbaralhaTexto.
    // Administrador is always 0, and Coleta is stored as S or N.
    exec(QStringLiteral("insert into Usuarios (CodUsuario, Usuario, Senha, Setor, Permissao, Administrador, Coleta) "
                        "values (:c, :u, :s, :setor, :p, 0, :coleta)"),
         {{"c", cod}, {"u", nome}, {"s", hashSenha(senha)}, {"setor", setor}, {"p", DM->EmbaralhaTexto(tags)},
          {"coleta", coleta ? QStringLiteral("S") : QStringLiteral("N")}});
    return cod;
}

int criaPessoa(const Pessoa &p, db::Transaction &tr)
{
    const int cod = int(DM->GetGenID(QStringLiteral("PACIENTEDOADOR")));
    // Only the bound columns vary. Birthplace, address, skin colour and the other columns get
    // fixed values, and the status is always AG.
    db::Query q(tr, QStringLiteral(
        "insert into PacienteDoador (Controle, RG, Nome, Naturalidade, Nacionalidade, DataNasc, Sexo, CordaPele, "
        "EstadoCivil, Profissao, Endereco, Bairro, Municipio, Paciente, Doador, Status, Reconvocavel) "
        "values (:c, :rg, :nome, 2, 1, :nasc, :sexo, 1, 1, 1, 'RUA A, 10', 'CENTRO', 2, :pac, :doa, 'AG', 'Não')"));
    // An empty rg becomes RG followed by the code: code 57 gives RG57, so persons made without one
    // still differ by RG.
    q.bind("c", cod).bind("rg", p.rg.isEmpty() ? QStringLiteral("RG%1").arg(cod) : p.rg).bind("nome", p.nome);
    q.bind("nasc", p.nascimento).bind("sexo", p.sexo);
    q.bind("pac", p.paciente ? QStringLiteral("S") : QStringLiteral("N"));
    q.bind("doa", p.doador ? QStringLiteral("S") : QStringLiteral("N"));
    q.exec();
    tr.commitRetaining();
    return cod;
}

int criaDoacao(int codDoador, const Doacao &d, db::Transaction &tr)
{
    const int cod = int(DM->GetGenID(QStringLiteral("CAMPANHA")));
    // the columns are this fixed list; only the values vary
    QStringList colunas {QStringLiteral("Controle"), QStringLiteral("DataDoacao"), QStringLiteral("CodDoador"),
                         QStringLiteral("CodMotivoDoacao"), QStringLiteral("CodPaciente"), QStringLiteral("Status"),
                         QStringLiteral("STriagem"), QStringLiteral("DataLiberado")};
    // Defaults applied here: an invalid date gives 100 days before DataSistema, an empty sTriagem
    // copies status, and an invalid dataLiberado binds a null.
    QVariantList valores {cod, d.data.isValid() ? d.data : DM->DataSistema.addDays(-100), codDoador, d.motivo,
                          d.codPaciente, d.status, d.sTriagem.isEmpty() ? d.status : d.sTriagem,
                          d.dataLiberado.isValid() ? QVariant(d.dataLiberado) : QVariant()};
    // A step's column is added only when its status is set, so an unset one keeps the table's
    // default.
    const std::pair<const char *, QString> passos[] = {{"SColeta", d.sColeta}, {"STipagem", d.sTipagem},
                                                       {"SFracionamento", d.sFracionamento},
                                                       {"SSorologia", d.sSorologia}};
    for (const auto &[coluna, status] : passos)
        if (!status.isEmpty()) {
            colunas << QString::fromLatin1(coluna);
            valores << status;
        }
    if (d.nBolsa > 0) {
        colunas << QStringLiteral("NBolsa");
        valores << d.nBolsa;
    }
    QStringList marcas;
    // Placeholders are numbered by position, so colunas and valores must grow together in the same
    // order. With only sColeta and nBolsa set there are ten columns, bound to :p0 to :p9.
    for (int i = 0; i < colunas.size(); ++i)
        marcas << QStringLiteral(":p%1").arg(i);
    db::Query q(tr, QStringLiteral("insert into Doacoes (%1) values (%2)")
                        .arg(colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))));
    for (int i = 0; i < valores.size(); ++i)
        q.bind(QStringLiteral("p%1").arg(i), valores[i]);
    q.exec();
    tr.commitRetaining();
    return cod;
}

void digita(QWidget *w, const QString &texto)
{
    // each character as typed text with no key code: a space typed into a drop-down
    // searches its list instead of opening it, and accented letters go through too
    for (const QChar c : texto)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, c, Qt::NoModifier);
}

QWidget *abreDoMenu(TfrmMenuPrincipal &menu, const QString &comando, const QList<int> &tags,
                    const std::function<void(QWidget *)> &corpo)
{
    QStringList lista;
    for (int t : tags)
        lista << QString::number(t);
    // The tags are joined in the form aplicaPermissoes takes: {16, 50} gives "16|50".
    menu.aplicaPermissoes(lista.join(QLatin1Char('|')));
    QAction *acao = nullptr;
    // Matching ignores the '&' mnemonic marker. When several actions match, the last one wins.
    for (QAction *a : menu.comandos())
        if (QString(a->text()).remove(QLatin1Char('&')) == comando)
            acao = a;
    // The command is not found, or is disabled under these tags: nothing is triggered.
    if (!acao || !acao->isEnabled())
        return nullptr;
    const MenuCommand &c = menu.definicao(acao);
    // A non-modal trigger returns once the window is up, so its slot can be read right away.
    if (c.mode != OpenMode::Modal) {
        acao->trigger();
        return windowSlot(c.window);
    }
    // the modal window runs its own loop: the body runs inside it
    QTimer::singleShot(0, &menu, [janela = c.window, corpo] {
        // A QPointer turns null when the window is destroyed, for example by corpo, so every later
        // use is checked first.
        QPointer<QWidget> w = windowSlot(janela);
        if (!w)
            return;
        if (!QTest::qWaitForWindowActive(w))
            qWarning("%s opened but not active", qPrintable(janela));
        if (corpo && w)
            corpo(w);
        if (w)
            w->close();
    });
    acao->trigger();
    // This trigger returns only after the modal loop ends, which the queued close brings about, so
    // there is no window left to return.
    return nullptr;
}

} // namespace aux
