#pragma once
#include "ArquivoAnalisador.h"
#include "db/Database.h"

#include <QDate>
#include <QString>

// The import of an analyser's typing results ("Importar ImunoLab" of the
// immunohematology window, and cruorix-admin import-typing). Widget-free: it tells the
// user through msgAviso/msgAlerta, which the window shows in boxes and the command
// line prints.
//
// The whole file is checked before anything is written (area, run date, unit code,
// bag numbers, exam names); then every sample is written in one transaction of its
// own, committed at the end: one file is imported whole or not at all.

struct ParametrosImportacaoTipagem {
    QString codigoUnidade;      // the installation's laboratory unit code (three characters)
    int operador = 0;           // user code stamped into the operator columns
    QDate dataSistema;          // typing date
    LimitesArquivoAnalisador limites;
};

struct ResultadoImportacaoTipagem {
    bool importado = false;     // the file was accepted and committed
    int amostras = 0;           // samples in the file
    int atualizadas = 0;        // bags written
    int naoEncontradas = 0;     // bags not found (or not collected)
    int jaTipadas = 0;          // bags whose typing was already finished: left as they were
};

ResultadoImportacaoTipagem ImportaTipagem(db::Database &banco, const QString &caminho,
                                          const ParametrosImportacaoTipagem &p);

// Texts of the import.
extern const QString kMsgBolsaIndisponivelTipagem;   // the window's filter finds no bag
extern const QString kMsgCodigoLaboratorioAusente;
extern const QString kMsgImportacaoConcluida;
