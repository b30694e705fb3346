import { Link } from "react-router";

/** What a client's pages show for an id the store does not hold: the way back to the board. */
export function ClientNotFound() {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-2 text-sm">
      <div className="font-semibold">Клиент не найден</div>
      <Link to="/kanban" className="text-primary underline">
        ← на канбан
      </Link>
    </div>
  );
}
