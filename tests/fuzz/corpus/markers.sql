select * from t where id = :id and n = ?"a b" and c = :név
