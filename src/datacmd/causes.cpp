#include "datacmd/causes.h"

using Code = dbf::Status::Code;

QString failureCause(const dbf::Status& error)
{
    switch (error.code()) {
    case Code::corruption:
        return QStringLiteral("está dañado");
    case Code::locked:
        return QStringLiteral("lo tiene abierto otro programa u otra copia de Kestrova");
    case Code::notFound:
        return QStringLiteral("falta el fichero o su fichero de notas");
    case Code::ioError:
        return QStringLiteral("el sistema no ha permitido leerlo o escribirlo (el fichero o la carpeta son de solo "
                              "lectura, o el disco está lleno)");
    case Code::notSupported:
        return QStringLiteral("tiene un formato que el programa puede leer pero no modificar");
    case Code::invalidArgument:
        return QStringLiteral("contiene un valor que no cabe en su campo");
    case Code::ok:
        break;
    }
    return QStringLiteral("ha fallado por una causa desconocida");
}

QString failureRemedy(const dbf::Status& error)
{
    switch (error.code()) {
    case Code::corruption:
        return QStringLiteral("Restaure una copia de seguridad reciente (Utilidades, Restaurar) o repare el fichero "
                              "con otra herramienta xBase.");
    case Code::locked:
        return QStringLiteral("Cierre el otro programa y vuelva a intentarlo.");
    case Code::notFound:
        return QStringLiteral("Regenere los índices (Utilidades, Reindexar) o restaure una copia de seguridad.");
    case Code::ioError:
        return QStringLiteral("Compruebe que se puede escribir en la carpeta de datos y que queda espacio en el "
                              "disco, o elija otra carpeta de datos (Utilidades, Configuración).");
    case Code::notSupported:
        return QStringLiteral("Guarde el fichero en formato FoxPro con el programa que lo creó, o restaure una copia "
                              "de seguridad.");
    case Code::invalidArgument:
    case Code::ok:
        break;
    }
    return QStringLiteral("Restaure una copia de seguridad reciente (Utilidades, Restaurar).");
}

QString damagedTableMessage(const QString& file)
{
    return QStringLiteral("El fichero \"") + file
           + QStringLiteral("\" está dañado: le faltan registros o notas que su cabecera dice tener.\r\n"
                            "Se ha abierto solo para consulta; los cambios en él no se podrán guardar.\r\n\r\n")
           + failureRemedy(dbf::Status::corruption({}));
}
