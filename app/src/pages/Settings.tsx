// The settings page: the local database with its backups and restore, the clients folder, the
// printer printing uses, and what the program does with the broker's data.
import { ClientsFolderSection } from "./settings/ClientsFolderSection";
import { InfoSections } from "./settings/InfoSections";
import { PrintingSection } from "./settings/PrintingSection";
import { StorageSection } from "./settings/StorageSection";

export default function Settings() {
  return (
    <div className="h-full overflow-y-auto">
      <header className="px-6 py-4">
        <h1 className="text-[19px] font-extrabold">Настройки</h1>
      </header>
      <div className="mx-auto grid max-w-[1400px] gap-4 px-6 pb-8 pt-5 md:grid-cols-2">
        <StorageSection />
        <ClientsFolderSection />
        <PrintingSection />
        <InfoSections />
      </div>
    </div>
  );
}
