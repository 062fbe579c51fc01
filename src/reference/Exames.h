#pragma once
#include "Cadastro.h"

// The exams list, with method and clinical significance.
class TfrmExames : public TfrmCadastro {
    Q_OBJECT
public:
    explicit TfrmExames(QWidget *parent = nullptr);
    db::Dataset &qrExames;
    QLineEdit *edtDescricao, *edtMetodo;
    QPlainTextEdit *memSigClinico;
};
