#include "AppDatabase.h"

#include "app/App.h"
#include "app/MiniAppConfigList.h"
#include "app/MiniAppInterface.h"
#include "data/AnyDB.h"
#include "data/DatabaseFile.h"

TAppDatabase::TAppDatabase() : m_db(std::make_unique<TAnyDB_QtSql_Firebird>())
{
    TAnyDB::SetGlobal(m_db.get());
}

TAppDatabase::~TAppDatabase()
{
    if (TAnyDB::Global() == m_db.get())
        TAnyDB::SetGlobal(nullptr);
}

TAppDatabase::OpenResult TAppDatabase::OpenDatabase(bool showError, TMiniAppInterface* hook)
{
    TDatabaseFile::PrepareFirebirdEnvironment();
    TApp app;
    app.Init_FdbFilePath();
    m_path = app.fdbFilePath;

    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    const QString templateName =
        (config && !config->FdbResName.isEmpty()) ? config->FdbResName : QStringLiteral("MINI_EMPTY_FDB");
    if (!TDatabaseFile::CreateFromTemplateIfMissing(m_path, templateName, &m_error))
        return OpenResult::NoDatabaseFile;

    m_db->SetConnectionParams_Local_UTF8(m_path);
    if (!m_db->OpenConnection(showError)) {
        m_error = m_db->LastConnectionErrorText();
        return OpenResult::NotConnected;
    }
    std::unique_ptr<TMiniAppInterface> ownHook;
    if (!hook) {
        ownHook = TMiniAppInterfaceFactory::CreateOneInstance();
        hook = ownHook.get();
    }
    if (hook->AlterDatabaseStruct()) {
        m_db->CloseConnection();
        if (!m_db->OpenConnection(false)) {
            m_error = m_db->LastConnectionErrorText();
            return OpenResult::NotConnected;
        }
    }
    return OpenResult::Ok;
}
