-- The program's users.
-- SENHA holds an Argon2id hash string (up to 128 characters; a value in the
-- old scrambled form is replaced at the next login). PERMISSAO holds the
-- scrambled list of menu tags (at most 59 tags of "NN |").
CREATE TABLE USUARIOS (
  CODUSUARIO    INTEGER NOT NULL,
  USUARIO       VARCHAR(35) NOT NULL,
  SENHA         VARCHAR(255),
  SETOR         VARCHAR(20),
  PERMISSAO     VARCHAR(1000),
  ADMINISTRADOR INTEGER DEFAULT 0,
  COLETA        VARCHAR(1) DEFAULT 'N',
  CONSTRAINT PK_USUARIOS PRIMARY KEY (CODUSUARIO),
  CONSTRAINT UQ_USUARIOS_USUARIO UNIQUE (USUARIO)
);
