// "Куда сохранять": the folder a package is written into, where the web view offers a folder
// picker, and otherwise what the page does instead; with the note on foreign clouds.
import { Download, Folder, FolderPlus } from "lucide-react";

import { Button } from "@/components/ui/button";

/** A folder handle as far as this box shows it. */
export interface NamedFolder {
  name?: string;
}

export interface FolderBoxProps {
  canPick: boolean;
  bound: NamedFolder | null;
  awaiting: NamedFolder | null;
  /** The client's own folder inside the bound folder, where the package is written. */
  clientFolder: string;
  onBind(): void;
  onConfirm(): void;
  onUnbind(): void;
}

export function FolderBox(props: FolderBoxProps) {
  const { canPick, bound, awaiting, clientFolder } = props;
  return (
    <section className="flex flex-col gap-2">
      <h2 className="micro">Куда сохранять</h2>
      {bound ? (
        <div className="flex flex-col gap-1 rounded-md border border-[#8ce99a] bg-[#ebfbee] px-3 py-2 text-sm text-[#087f5b]">
          <div className="flex items-center gap-2">
            <Folder size={16} className="shrink-0" />
            <span className="min-w-0 flex-1 truncate font-semibold">{bound.name ?? ""}</span>
            <button type="button" className="text-xs underline" onClick={props.onUnbind}>
              отвязать
            </button>
          </div>
          <span className="text-xs leading-5">
            Пакет клиента — в папку{" "}
            {/* The folder's name moves to a line of its own rather than breaking inside. */}
            <span className="inline-block max-w-full [overflow-wrap:anywhere]">
              «{clientFolder}»
            </span>
          </span>
        </div>
      ) : awaiting ? (
        <div className="flex flex-col gap-2 rounded-md border border-[#74c0fc] bg-[#e7f5ff] px-3 py-2 text-sm text-[#1864ab]">
          <span>
            Папка «{awaiting.name ?? ""}» привязана ранее — подтвердите доступ после перезагрузки.
          </span>
          <Button size="sm" className="self-start" onClick={props.onConfirm}>
            Подтвердить доступ
          </Button>
        </div>
      ) : canPick ? (
        <button
          type="button"
          onClick={props.onBind}
          className="flex items-center justify-center gap-2 rounded-md border-2 border-dashed border-input px-3 py-2.5 text-sm font-medium hover:bg-accent"
        >
          <FolderPlus size={16} />
          Привязать папку…
        </button>
      ) : (
        <div className="flex items-center gap-2 rounded-md border border-border bg-muted/60 px-3 py-2 text-sm">
          <Download size={16} className="shrink-0 text-muted-foreground" />
          просмотр и печать — прямо здесь
        </div>
      )}
      <p className="text-xs leading-5 text-muted-foreground">
        {canPick
          ? "Папка на ноуте или в облаке с синхронизацией. Привязка сохраняется между сессиями — после перезапуска программа попросит подтвердить доступ одним кликом."
          : "Окно программы не записывает пакет в выбранную папку — PDF-анкеты банков сохраняются в папку клиента в данных программы. Документы всегда можно посмотреть и напечатать из приложения."}
      </p>
      <p className="rounded-md border border-[#fab005]/50 bg-[#fff9db] px-3 py-2 text-xs leading-5 text-[#7a5b00]">
        ⚠ Google Drive, Dropbox и другие зарубежные облака <b>не соответствуют 152-ФЗ</b> — ПДн
        граждан РФ нельзя хранить за рубежом. Мы рекомендуем пользоваться локальными папками на этом
        устройстве, Яндекс.Диском либо любым другим хранилищем, серверы которого расположены на
        территории Российской Федерации.
      </p>
    </section>
  );
}
