// The package a build makes and what follows it: the documents, the client's stage and history,
// the PDF forms, the bound folder, and the lines and toasts that tell the broker how it went.
import { useState } from "react";
import { toast } from "sonner";

import { appendHistory, changeStage, findCard, listCards } from "@/lib/clients/clientStore";
import { allSelectedOk, bankReadiness } from "@/lib/clients/readiness";
import type { BankInfo } from "@/lib/catalogue/bankRecord";
import { packageFolderName } from "@/lib/documents/folderExport";
import { buildPackage, type GeneratedDoc } from "@/lib/documents/generator";
import { trackEvent } from "@/lib/support/usageEvents";
import {
  chosenBanks,
  packageHistoryLine,
  stageAfterPackage,
  type BankSelection,
} from "./generateRules";
import { writePdfForms } from "./pdfForms";
import { writeToBoundFolder, type BoundFolder } from "./useFolderBinding";

/** How a build ended: the stage was moved, kept (a deal further on), or left for a draft. */
export type Outcome = "moved" | "kept" | "blocked";

/** The page's choices that a build's end reads. */
export interface BuildChoices {
  selection: BankSelection;
  /** Open the output folder once the PDF forms are saved. */
  openFolder: boolean;
  /** The folder the package is written into, if one is bound. */
  folder: BoundFolder | null;
}

export interface PackageBuild {
  /** The documents of the last build, as last rebuilt. */
  docs: GeneratedDoc[];
  /** True when those documents are the marked copy, for checking; false for the bank's. */
  marked: boolean;
  /** The result line of the last build; "" for the page's own line. */
  resultText: string;
  /** How the last build ended; null before the first. */
  outcome: Outcome | null;
  /** The bank whose documents are listed, if any. */
  expanded: string | null;
  /** Lists the bank's documents, or folds them when they are listed. */
  toggleExpanded(bankId: string): void;
  /** Makes the package of the chosen banks and does everything that follows a build. */
  finish(choices: BuildChoices): void;
  /**
   * Makes the package again from the card as it stands, for another format or after an edit,
   * without sending anything; the new documents, or null when the client is gone.
   */
  rebuild(banks: readonly BankInfo[], marked: boolean): GeneratedDoc[] | null;
}

/** The client's built package. */
export function usePackageBuild(clientId: string): PackageBuild {
  // The documents and the format they were made in, always set together: what is printed is
  // told by the same state that holds it.
  const [made, setMade] = useState<{ docs: GeneratedDoc[]; marked: boolean }>({
    docs: [],
    marked: false,
  });
  const [resultText, setResultText] = useState("");
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const [expanded, setExpanded] = useState<string | null>(null);

  const finish = ({ selection, openFolder, folder }: BuildChoices) => {
    const current = findCard(clientId);
    if (!current) return;
    const banks = chosenBanks(selection.selected);
    const built = buildPackage(current, banks, selection.marked);
    setMade({ docs: built, marked: selection.marked });
    setExpanded(banks[0]?.id ?? null);

    // A complete package moves an early deal on; a draft leaves the stage alone.
    const complete = allSelectedOk(banks.map((bank) => bankReadiness(current, bank)));
    const stage = stageAfterPackage(current.stage);
    setOutcome(complete ? (stage === current.stage ? "kept" : "moved") : "blocked");
    if (complete && stage !== current.stage) changeStage(clientId, stage);
    appendHistory(clientId, packageHistoryLine(complete, built.length, banks.length));
    if (!complete) {
      toast.warning("Черновой пакет — этап «Пакет готов» не выставлен", {
        description:
          "У выбранных банков не хватает обязательных полей. Заполните данные и сформируйте пакет заново.",
      });
    }

    void writePdfForms(findCard(clientId) ?? current, banks, openFolder);

    if (folder) {
      const folderName = packageFolderName(current, listCards());
      void writeToBoundFolder(folder, folderName, built).then((line) => {
        if (line !== null) setResultText(line);
      });
    } else {
      trackEvent("package-built", String(built.length));
      setResultText(
        `${built.length} документов готовы — нажмите на банк ниже, чтобы посмотреть (папка не привязана)`,
      );
      toast.success(`Пакет сформирован: ${built.length} документов`, {
        description:
          "Автоскачивания нет — разверните банк и откройте документ. Печать и запись в папку — по вашему нажатию.",
      });
    }
  };

  const rebuild = (banks: readonly BankInfo[], marked: boolean) => {
    const current = findCard(clientId);
    if (!current) return null;
    const rebuilt = buildPackage(current, banks, marked);
    setMade({ docs: rebuilt, marked });
    return rebuilt;
  };

  return {
    docs: made.docs,
    marked: made.marked,
    resultText,
    outcome,
    expanded,
    toggleExpanded: (bankId) => setExpanded((shown) => (shown === bankId ? null : bankId)),
    finish,
    rebuild,
  };
}
