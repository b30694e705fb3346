// The bank application forms of a build as PDF files: the core writes them into the client's
// output folder, and the page says which were saved and which failed.
import { toast } from "sonner";

import { errorText, generateClientPdf, openInExplorer } from "@/lib/bridge/commandApi";
import { folderNotShown } from "@/lib/bridge/openFailures";
import type { BankInfo } from "@/lib/catalogue/bankRecord";
import type { ClientCard } from "@/lib/clients/clientCard";
import { fileNameOf, folderOf, pdfRequest } from "./generateRules";

/**
 * Sends the PDF requests of the banks together and reports them once every answer is in: one
 * toast for the saved files, one for the first failure. With `openFolder` the folder of the
 * first saved file is opened. Never rejects.
 */
export async function writePdfForms(
  card: ClientCard,
  banks: readonly BankInfo[],
  openFolder: boolean,
): Promise<void> {
  const answers = await Promise.allSettled(
    banks.map((bank) => generateClientPdf(pdfRequest(card, bank))),
  );
  const paths = answers.flatMap((a) => (a.status === "fulfilled" ? [String(a.value)] : []));
  const failure = answers.find((a) => a.status === "rejected");
  if (paths.length > 0) {
    toast.success(`PDF-бланков сохранено: ${paths.length}`, {
      description: paths.map(fileNameOf).join(", "),
    });
    const folder = openFolder ? folderOf(paths[0]) : null;
    if (folder !== null) {
      openInExplorer(folder).catch((reason: unknown) => {
        const notice = folderNotShown(reason);
        toast.error(notice.title, { description: notice.description });
      });
    }
  }
  if (failure) {
    toast.error("PDF не сформирован", { description: errorText(failure.reason) });
  }
}
