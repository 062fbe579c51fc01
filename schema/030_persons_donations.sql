-- Persons (donors and patients in one table), donations, questionnaires
-- and collection incidents.

CREATE TABLE PACIENTEDOADOR (
  CONTROLE         INTEGER NOT NULL,      -- "Matricula"
  RG               VARCHAR(11),
  NOME             VARCHAR(100) COLLATE WIN_PTBR,
  NOMEPAI          VARCHAR(100) COLLATE WIN_PTBR,
  NOMEMAI          VARCHAR(100) COLLATE WIN_PTBR,
  NATURALIDADE     INTEGER,               -- town of birth
  NACIONALIDADE    INTEGER,
  DATANASC         DATE,
  SEXO             VARCHAR(10),           -- 'Masculino' or 'Feminino'
  CORDAPELE        INTEGER,
  ESTADOCIVIL      INTEGER,
  PROFISSAO        INTEGER,
  CEP              VARCHAR(10),
  ENDERECO         VARCHAR(100),
  BAIRRO           VARCHAR(60),
  PONTOREF         VARCHAR(100),
  MUNICIPIO        INTEGER,               -- town of residence
  DDD              VARCHAR(4),
  TELEFONE1        VARCHAR(20),
  TELEFONE2        VARCHAR(20),
  CELULAR          VARCHAR(20),
  EMAIL            VARCHAR(100),
  PACIENTE         VARCHAR(1) DEFAULT 'N',
  DOADOR           VARCHAR(1) DEFAULT 'N',
  GRUPOSANGUINEO   INTEGER,               -- 0 when none
  FATORRH          INTEGER,               -- 0 when none
  PESO             DOUBLE PRECISION,
  ALTURA           DOUBLE PRECISION,
  TEMPERATURA      DOUBLE PRECISION,
  HT               DOUBLE PRECISION,
  PULSO            VARCHAR(10),
  PRESSAO          VARCHAR(10),
  MOTIVOREJEICAO   INTEGER,
  DATALIBERADO     DATE,
  ORGAOEXP         VARCHAR(20),
  ESCOLARIDADE     VARCHAR(20),
  OBS              VARCHAR(2000),
  OPERADOR         INTEGER,
  RECONVOCAVEL     VARCHAR(3) DEFAULT 'Não',
  STATUS           VARCHAR(2) DEFAULT 'AG',
  RECEPHRENT       TIME,
  RECEPHRSAI       TIME,
  CODCONVENIO      INTEGER,
  MATRICULA        VARCHAR(30),           -- number in the health plan
  VALIDADE         DATE,
  TIPOPACIENTE     VARCHAR(1),            -- '1' internal, '0' external
  ID_TIPO_CONVENIO INTEGER,
  CPF              VARCHAR(14),
  CONSTRAINT PK_PACIENTEDOADOR PRIMARY KEY (CONTROLE),
  CONSTRAINT UQ_PACIENTEDOADOR_RG UNIQUE (RG)
);

-- One row per donation attempt; once collected, also the bag (NBOLSA).
-- Step statuses and STATUS: 'AG' awaiting, 'L' passed, 'IP' provisionally
-- unfit (until DATALIBERADO), 'ID' definitively unfit.
CREATE TABLE DOACOES (
  CONTROLE                   INTEGER NOT NULL,     -- from sequence CAMPANHA
  -- registration
  DATADOACAO                 DATE,
  HORADOACAO                 TIME,
  CODDOADOR                  INTEGER NOT NULL,
  CODMOTIVODOACAO            INTEGER,
  CODPACIENTE                INTEGER,              -- 0 when the kind names no patient
  DOACAOCAMPANHA             VARCHAR(1) DEFAULT 'N',
  CODCAMPANHA                INTEGER,              -- 0 outside campaigns
  DATACAMPANHA               DATE,
  PRIMEIRAVEZ                VARCHAR(1) DEFAULT 'N',
  OP_INCLUSAO                INTEGER,
  -- screening
  STRIAGEM                   VARCHAR(2) DEFAULT 'AG',
  REJEICAOTRIAGEM            INTEGER,
  OP_TRIAGEM                 INTEGER,
  PESO                       DOUBLE PRECISION,
  ALTURA                     DOUBLE PRECISION,
  TEMPERATURA                DOUBLE PRECISION,
  HT                         DOUBLE PRECISION,
  PULSO                      VARCHAR(10),
  PRESSAO                    VARCHAR(10),
  VOLUMEINDICADO             DOUBLE PRECISION,
  DATALIBERADO               DATE,
  OBSERVACOES                VARCHAR(500),
  OBSERVACOES2               VARCHAR(500),
  TRIHRENT                   TIME,
  TRIHRSAI                   TIME,
  AUTOEXCLUSAO               VARCHAR(1),           -- self-exclusion vote; empty until voted
  TRIAGEM_HEMATOLOGICA       VARCHAR(1) DEFAULT 'N',
  ID_USUARIO_HEMA            INTEGER,
  -- collection
  SCOLETA                    VARCHAR(2) DEFAULT 'AG',
  REJEICAOCOLETA             INTEGER,
  REJEICAOCOLETA2            INTEGER,
  REJEICAOCOLETA3            INTEGER,
  REJEICAOCOLETA_OBS         VARCHAR(2000),
  OP_COLETA                  INTEGER,
  COLCADEIRA                 INTEGER DEFAULT 0,    -- 1-4 while seated, 0 otherwise
  COLINICIO                  TIME,
  COLTERMINO                 TIME,
  COLVOLUME                  DOUBLE PRECISION,
  NBOLSA                     INTEGER,              -- from sequence NBOLSA; 0 or empty while no bag
  TIPOBOLSA                  VARCHAR(10),
  TEMPOFLUXO                 INTEGER,
  BOLSAFABRICACAO            VARCHAR(7),
  BOLSALOTEFAB               VARCHAR(10),
  BOLSASEGUIMENTO            VARCHAR(12),
  COLHRENT                   TIME,
  COLHRSAI                   TIME,
  DATA_COLETA                TIMESTAMP,
  AFERESE_COLETA_AMOSTRA     TIME,
  AFERESE_OP_COLETA_AMOSTRA  INTEGER,
  ID_HEMOMIX                 INTEGER,
  -- sample reception
  RECEPCAO_IMUNO             TIMESTAMP,
  RECEPCAO_FRACIONAMENTO     TIMESTAMP,
  RECEPCAO_SOROLOGIA         TIMESTAMP,
  OP_RECEPCAO_IMUNO          INTEGER,
  OP_RECEPCAO_FRACIONAMENTO  INTEGER,
  OP_RECEPCAO_SOROLOGIA      INTEGER,
  COLPESO                    DOUBLE PRECISION,     -- bag weight in grams at reception
  -- immunohematology
  STIPAGEM                   VARCHAR(2) DEFAULT 'AG',
  GRUPOSANGUINEO             INTEGER,              -- 0 when undone
  FATORRH                    INTEGER,              -- 0 when undone
  DFRACO                     VARCHAR(15),          -- 'Positivo', 'Negativo', 'Inconclusivo'
  ANTICORPO1                 VARCHAR(15),
  ANTICORPO2                 VARCHAR(15),
  ANTICORPO3                 VARCHAR(15),
  TESTESOLUBILIDADE          VARCHAR(8),
  TIPOSOLUBILIDADE           VARCHAR(2),
  FT_K                       VARCHAR(1),
  FT_E1                      VARCHAR(1),
  FT_C1                      VARCHAR(1),
  FT_E2                      VARCHAR(1),
  FT_C2                      VARCHAR(1),
  GS_DIRETA                  INTEGER,              -- ABO reading, code of GRUPOSANGUINEO
  GS_REVERSA                 INTEGER,              -- ABO reading, code of GRUPOSANGUINEO
  GS_OBSERVACOES             VARCHAR(1000),
  IMUNO_ANTIGINO_C           VARCHAR(8),
  IMUNO_ANTIGINO_E           VARCHAR(8),
  IMUNO_HML                  VARCHAR(40),
  OP_TIPAGEM                 INTEGER,
  DATAIMUNO                  DATE,
  -- fractionation
  SFRACIONAMENTO             VARCHAR(2) DEFAULT 'AG',
  OP_FRACIONAMENTO           INTEGER,
  DATAFRAC                   DATE,
  -- serology
  SSOROLOGIA                 VARCHAR(2) DEFAULT 'AG',
  OP_SOROLOGIA               INTEGER,
  TGP                        INTEGER,
  VDRL                       VARCHAR(10),
  SEGUNDAAMOSTRA             VARCHAR(1) DEFAULT 'N',
  TERCEIRAAMOSTRA            VARCHAR(1) DEFAULT 'N',
  DATACOL_2AMOSTRA           DATE,
  DATACOL_3AMOSTRA           DATE,
  DATASOROLOGIA              DATE,
  DATASOROLOGIA2             DATE,
  DATASOROLOGIA3             DATE,
  SOROLIB                    INTEGER DEFAULT 0,    -- 1 once the serology conference released it
  DATASOROLIB                DATE,
  -- other
  EMITIDOCARTEIRA            VARCHAR(1) DEFAULT 'N',
  MOTIVOREJEICAO             INTEGER,
  TRIAGEM                    VARCHAR(1),
  COLETA                     VARCHAR(1),
  TIPAGEM                    VARCHAR(1),
  FRACIONAMENTO              VARCHAR(1),
  SOROLOGIA                  VARCHAR(1),
  STATUS                     VARCHAR(2) DEFAULT 'AG',
  CONSTRAINT PK_DOACOES PRIMARY KEY (CONTROLE),
  CONSTRAINT CK_DOACOES_STRIAGEM CHECK (STRIAGEM IN ('AG', 'L', 'IP', 'ID')),
  CONSTRAINT CK_DOACOES_SCOLETA CHECK (SCOLETA IN ('AG', 'L', 'IP', 'ID')),
  CONSTRAINT CK_DOACOES_STIPAGEM CHECK (STIPAGEM IN ('AG', 'L', 'IP', 'ID')),
  CONSTRAINT CK_DOACOES_SFRACIONAMENTO CHECK (SFRACIONAMENTO IN ('AG', 'L', 'IP', 'ID')),
  CONSTRAINT CK_DOACOES_SSOROLOGIA CHECK (SSOROLOGIA IN ('AG', 'L', 'IP', 'ID')),
  CONSTRAINT CK_DOACOES_STATUS CHECK (STATUS IN ('AG', 'L', 'IP', 'ID'))
);

-- Questions of the donor questionnaires (the program uses questionnaire 2).
-- TIPOPERGUNTA 'C': answered "Sim"/"Não"; any other value: free text.
CREATE TABLE DOACAOQUESTIONARIO (
  CODQUESTIONARIO INTEGER NOT NULL,
  NPERGUNTA       INTEGER NOT NULL,
  DESCRICAO       VARCHAR(250),
  TIPOPERGUNTA    VARCHAR(1),
  CONSTRAINT PK_DOACAOQUESTIONARIO PRIMARY KEY (CODQUESTIONARIO, NPERGUNTA)
);

-- Answers of one donation.
CREATE TABLE QUESTIONARIORESPOSTA (
  CODDOACAO       INTEGER NOT NULL,
  CODQUESTIONARIO INTEGER NOT NULL,
  NPERGUNTA       INTEGER NOT NULL,
  RESPOSTA        VARCHAR(250),
  CONSTRAINT PK_QUESTIONARIORESPOSTA PRIMARY KEY (CODDOACAO, NPERGUNTA)
);

-- Collection incidents: at most one per donation.
CREATE TABLE INTERCORRENCIAS (
  ID_INTERCORRENCIA  INTEGER NOT NULL,
  DATA               DATE,
  ID_DOADOR          INTEGER,
  ID_DOACAO          INTEGER,             -- empty when it happened before the donation started
  BOLSA              INTEGER,
  DOACAO_CONCLUIDA   VARCHAR(1),          -- 'S' bag will be used, 'N' bag discarded
  ID_INTERCORRENCIA1 INTEGER,
  ID_INTERCORRENCIA2 INTEGER,
  ID_INTERCORRENCIA3 INTEGER,
  DATA_LIBERACAO     DATE,
  DESCRICAO          VARCHAR(2000),
  CONSTRAINT PK_INTERCORRENCIAS PRIMARY KEY (ID_INTERCORRENCIA),
  CONSTRAINT UQ_INTERCORRENCIAS_DOACAO UNIQUE (ID_DOACAO)
);
