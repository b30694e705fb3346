// The new-client dialog: the full name and the phone, brought to the "+7" form as it is typed.
// What was typed stays when the dialog is closed without creating.
import { useState } from "react";

import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { formatTypedPhone, phoneWhileTyping } from "@/lib/format/phone";

interface NewClientDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** Called with the trimmed name and the typed phone; the dialog then empties itself. */
  onCreate(name: string, phone: string): void;
}

export function NewClientDialog({ open, onOpenChange, onCreate }: NewClientDialogProps) {
  const [name, setName] = useState("");
  const [phone, setPhone] = useState("");
  const [error, setError] = useState("");

  const create = () => {
    const trimmed = name.trim();
    if (trimmed === "") {
      setError("Введите ФИО клиента — без этого карточку не создать");
      return;
    }
    setName("");
    setPhone("");
    setError("");
    onCreate(trimmed, phone);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Новый клиент</DialogTitle>
          <DialogDescription>
            Карточка создаётся локально, на этом компьютере. Документы можно добавить сразу или
            позже.
          </DialogDescription>
        </DialogHeader>
        <form
          className="grid gap-4"
          onSubmit={(event) => {
            event.preventDefault();
            create();
          }}
        >
          <div className="grid gap-2">
            <Label htmlFor="new-client-name">ФИО клиента</Label>
            <Input
              id="new-client-name"
              autoFocus
              value={name}
              placeholder="Иванов Иван Иванович"
              aria-invalid={error !== "" || undefined}
              onChange={(event) => {
                setName(event.target.value);
                setError("");
              }}
            />
            {error && <div className="text-xs text-destructive">{error}</div>}
          </div>
          <div className="grid gap-2">
            <Label htmlFor="new-client-phone">Телефон</Label>
            <Input
              id="new-client-phone"
              type="tel"
              value={phone}
              placeholder="+7 900 000-00-00"
              onChange={(event) => setPhone(phoneWhileTyping(event.target.value))}
              onBlur={() => setPhone(formatTypedPhone)}
            />
            <div className="text-xs text-muted-foreground">
              Можно ввести как угодно: 8 900 000-00-00, +79000000000, 9000000000 — приложение
              приведёт к формату +7, номер станет кликабельным.
            </div>
          </div>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
              Отмена
            </Button>
            <Button type="submit">Создать</Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
