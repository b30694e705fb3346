// What the frame uses of the client store, the reminders, the bank catalogue and the pack
// registry, and the one place where those modules are connected to the command wrappers.
// Importing this module connects them, so anything rendered inside the frame can use them.
import { changeClientStage, listClients, loadBankpacks, upsertClient } from "@/lib/commandApi";
import { connectClientStore } from "@/lib/clientStore";
import { connectPackRegistry } from "@/lib/bankPacks";

connectClientStore({ listClients, upsertClient, changeClientStage });
connectPackRegistry({ loadBankpacks });

export {
  isClientsLoaded,
  listCards,
  loadClients,
  subscribeClients,
  type ClientCard,
} from "@/lib/clientStore";
export { dueReminders, todayKey, type Reminder } from "@/lib/reminders";
export { bankCatalogue, type BankInfo } from "@/lib/domain";
export { BANKPACKS_EVENT, knownVersions, reloadPacks } from "@/lib/bankPacks";
