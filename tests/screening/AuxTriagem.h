#pragma once
// Helpers of the screening tests: donations at a given point of the screening, put
// straight into the database, and the windows' modal dialogs driven from timers.
#include "AuxRecepcao.h"

#include "core/DataModule.h"
#include "db/Query.h"

#include <QDate>
#include <QTime>

namespace aux {

struct DoacaoTriagem {
    QDate data;                               // default: DataSistema
    QTime hora = QTime(8, 0);
    QString striagem = QStringLiteral("AG");
    QString hema = QStringLiteral("S");        // TRIAGEM_HEMATOLOGICA
    QString campanha = QStringLiteral("N");
    QVariant autoExclusao;                     // null: no vote
    QVariant peso;
};

inline int criaDoacaoTriagem(int codDoador, const DoacaoTriagem &d, db::Transaction &tr = DM->Transacao1)
{
    const int cod = int(DM->GetGenID(QStringLiteral("CAMPANHA")));
    db::Query q(tr, QStringLiteral(
        "insert into Doacoes (Controle, DataDoacao, HoraDoacao, CodDoador, CodMotivoDoacao, CodPaciente, "
        "DoacaoCampanha, Status, STriagem, SColeta, Triagem_Hematologica, AutoExclusao, Peso) "
        "values (:c, :data, :hora, :doador, 1, 0, :camp, 'AG', :st, 'AG', :hema, :voto, :peso)"));
    q.bind("c", cod).bind("data", d.data.isValid() ? d.data : DM->DataSistema).bind("hora", d.hora);
    q.bind("doador", codDoador).bind("camp", d.campanha).bind("st", d.striagem).bind("hema", d.hema);
    q.bind("voto", d.autoExclusao).bind("peso", d.peso);
    q.exec();
    tr.commitRetaining();
    return cod;
}

// A donor with a donation waiting for the clinical screening.
inline int doacaoAguardando(const QString &nome, DoacaoTriagem d = {})
{
    Pessoa p;
    p.nome = nome;
    return criaDoacaoTriagem(criaPessoa(p), d);
}

// A column of a donation as committed (read in a transaction of its own).
inline QVariant coluna(int controle, const QString &col)
{
    db::Transaction tr(DM->Cruorix, QStringLiteral("leitura"));
    db::Query q(tr, QStringLiteral("select %1 from Doacoes where Controle = :c").arg(col));
    q.bind("c", controle).open();
    const QVariant v = q.eof() ? QVariant() : q.value(0);
    q.close();
    tr.commit();
    return v;
}

inline int respostasGravadas(int controle)
{
    db::Transaction tr(DM->Cruorix, QStringLiteral("leitura"));
    db::Query q(tr, QStringLiteral("select count(*) from QuestionarioResposta where CodDoacao = :c"));
    q.bind("c", controle).open();
    const int n = q.value(0).toInt();
    q.close();
    tr.commit();
    return n;
}

} // namespace aux
